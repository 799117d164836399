// Loaded with node --require before the cloud service's Node SDK, whose API
// host is fixed: every name this process looks up is answered with
// 127.0.0.1, and every TLS connection to port 443 goes to the server under
// test on CLOUD_SDK_TEST_PORT instead, trusting only that server's
// certificate (CLOUD_SDK_TEST_CA). The certificate names the local server,
// not the cloud host, so the name check alone is left out.
'use strict';
const dns = require('dns');
const fs = require('fs');
const tls = require('tls');

const port = Number(process.env.CLOUD_SDK_TEST_PORT);
const ca = fs.readFileSync(process.env.CLOUD_SDK_TEST_CA);

dns.lookup = function (hostname, options, callback) {
  if (typeof options === 'function')
    callback = options, options = {};
  if (options && options.all)
    return process.nextTick(callback, null, [{ address: '127.0.0.1', family: 4 }]);
  process.nextTick(callback, null, '127.0.0.1', 4);
};

const connect = tls.connect;
tls.connect = function (...args) {
  const options = args.find((a) => a && typeof a === 'object');
  if (options && Number(options.port || 443) === 443) {
    options.port = port;
    options.ca = ca;
    options.checkServerIdentity = () => undefined;
  }
  return connect.apply(this, args);
};
