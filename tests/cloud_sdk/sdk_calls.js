// The cloud service's Node SDK, unchanged, against the local server: each
// call a program written for the cloud makes, with pictures made by
// make_pictures.py. Exits 1 when any check fails, naming each.
//   node --require preload.js sdk_calls.js SDK_DIR PICTURE_DIR CLIENT_ID CLIENT_SECRET
'use strict';
const fs = require('fs');
const path = require('path');

const [sdkDir, pictureDir, clientId, clientSecret] = process.argv.slice(2);
const sdk = require(path.resolve(sdkDir, 'node_modules', 'baidu-aip-sdk'));
const client = new sdk.ocr('1', clientId, clientSecret);
const truth = JSON.parse(fs.readFileSync(path.join(pictureDir, 'truth.json'), 'utf8'));
const picture = (name) => fs.readFileSync(path.join(pictureDir, name + '.png')).toString('base64');

let failures = 0;
function check(ok, what, answer) {
  if (ok)
    return;
  ++failures;
  console.error('FAIL ' + what + (answer === undefined ? '' : ': ' + JSON.stringify(answer)));
}
const words = (answer) => (answer.words_result || []).map((line) => line.words);
const sameWords = (answer, name) =>
  JSON.stringify(words(answer)) === JSON.stringify(truth[name].map((line) => line.words));
const near = (a, b, slack) => Math.abs(a - b) <= slack;

// A line's box holds the text's ink, with a little room around it.
function boxFits(location, line) {
  const slack = Math.max(6, line.height / 2);
  return near(location.left, line.left, slack) && near(location.top, line.top, slack) &&
         near(location.left + location.width, line.left + line.width, slack) &&
         near(location.top + location.height, line.top + line.height, slack);
}

function inside(inner, outer) {
  return inner.left >= outer.left && inner.top >= outer.top &&
         inner.left + inner.width <= outer.left + outer.width &&
         inner.top + inner.height <= outer.top + outer.height && inner.width > 0;
}

const cases = [];
const test = (name, run) => cases.push([name, run]);

test('the basic endpoints read Chinese and English lines', async () => {
  for (const method of ['accurateBasic', 'generalBasic']) {
    const answer = await client[method](picture('chinese'));
    check(answer.words_result_num === 2 && sameWords(answer, 'chinese'), method, answer);
    const english = await client[method](picture('english'), { language_type: 'ENG' });
    check(sameWords(english, 'english'), method + ' ENG', english);
  }
});

test('the locating endpoints give each line and character where it stands', async () => {
  for (const method of ['accurate', 'general']) {
    const answer = await client[method](picture('chinese'), {
      recognize_granularity: 'small', vertexes_location: 'true', probability: 'true' });
    check(sameWords(answer, 'chinese'), method + ' words', answer);
    (answer.words_result || []).forEach((line, i) => {
      const expected = truth.chinese[i];
      check(boxFits(line.location, expected), method + ' location of line ' + i, line.location);
      const chars = line.chars || [];
      check(chars.map((c) => c.char).join('') === expected.words.replace(/ /g, ''),
            method + ' chars of line ' + i, chars);
      check(chars.every((c) => inside(c.location, line.location)),
            method + ' char boxes inside line ' + i, chars);
      check(chars.every((c, k) => k === 0 || c.location.left >= chars[k - 1].location.left),
            method + ' chars left to right in line ' + i, chars);
      const corners = line.vertexes_location || [];
      check(corners.length === 4 && corners[0].x === line.location.left &&
            corners[2].y === line.location.top + line.location.height,
            method + ' vertexes of line ' + i, corners);
      const p = line.probability || {};
      check(p.min > 0 && p.min <= p.average && p.average <= 1 && p.variance >= 0 &&
            p.variance <= 0.25, method + ' probability of line ' + i, p);
    });
  }
});

test('paragraphs are the lines a reader groups', async () => {
  for (const method of ['accurate', 'generalBasic']) {
    const answer = await client[method](picture('paragraphs'), { paragraph: 'true' });
    check(sameWords(answer, 'paragraphs'), method + ' words', answer);
    check(answer.paragraphs_result_num === 2 &&
          JSON.stringify(answer.paragraphs_result) ===
              '[{"words_result_idx":[0,1]},{"words_result_idx":[2,3]}]',
          method + ' paragraphs', answer);
  }
});

// The upright picture's box as it lies in the picture turned counter-clockwise
// by quarter turns.
function turnedBox(line, turns, width, height) {
  const right = line.left + line.width, bottom = line.top + line.height;
  const box = turns === 1 ? [line.top, width - right, bottom, width - line.left]
            : turns === 2 ? [width - right, height - bottom, width - line.left, height - line.top]
            : turns === 3 ? [height - bottom, line.left, height - line.top, right]
            : [line.left, line.top, right, bottom];
  return { words: line.words, left: box[0], top: box[1], width: box[2] - box[0],
           height: box[3] - box[1] };
}

test('turned pictures read as upright ones, with their direction', async () => {
  const png = fs.readFileSync(path.join(pictureDir, 'chinese.png'));
  const width = png.readUInt32BE(16), height = png.readUInt32BE(20);
  const asks = [[0, 'accurateBasic'], [1, 'accurateBasic'], [2, 'generalBasic'], [3, 'accurate'],
                [1, 'general']];
  for (const [turns, method] of asks) {
    const name = turns ? 'chinese_turned_' + turns : 'chinese';
    const answer = await client[method](picture(name), { detect_direction: 'true' });
    check(answer.direction === turns && sameWords(answer, 'chinese'),
          method + ' turned ' + turns, answer);
    (answer.words_result || []).forEach((line, i) => {
      if (line.location)
        check(boxFits(line.location, turnedBox(truth.chinese[i], turns, width, height)),
              method + ' turned ' + turns + ' location of line ' + i, line.location);
    });
  }
  const unasked = await client.accurateBasic(picture('chinese'));
  check(!('direction' in unasked), 'no direction unless asked', unasked);
});

test('each language is read by its own model', async () => {
  const asks = [
    ['japanese', 'generalBasic', { language_type: 'JAP' }],
    ['korean', 'accurateBasic', { language_type: 'KOR' }],
    ['french', 'generalBasic', { language_type: 'FRE' }],
    ['russian', 'accurateBasic', { language_type: 'RUS' }],
    ['japanese', 'accurateBasic', { language_type: 'auto_detect' }],
    ['korean', 'accurateBasic', { language_type: 'auto_detect' }],
    ['chinese', 'accurateBasic', { language_type: 'auto_detect' }],
    ['korean', 'generalBasic', { detect_language: 'true' }],
    ['japanese', 'accurate', { language_type: 'JAP', recognize_granularity: 'small' }],
  ];
  for (const [name, method, options] of asks) {
    const answer = await client[method](picture(name), options);
    check(sameWords(answer, name), name + ' ' + method + ' ' + JSON.stringify(options), answer);
  }
});

test('the qrcode call reads every code of a screen', async () => {
  const answer = await client.qrcode(picture('codes'));
  const texts = (answer.codes_result || []).map((code) => code.text[0]);
  check(answer.codes_result_num === 2 && typeof answer.log_id === 'number' &&
        JSON.stringify(texts) === JSON.stringify(truth.codes.map((code) => code.text)) &&
        answer.codes_result[0].type === 'QR_CODE' && answer.codes_result[1].type === 'CODE_128',
        'qrcode', answer);
  const located = await client.qrcode(picture('codes'), { location: 'true' });
  const box = ((located.codes_result || [])[0] || {}).location || {};
  check(box.left >= 200 && box.top >= 10 && box.width > 0 && box.height > 0,
        'qrcode location', located);
  const none = await client.qrcode(picture('english'));
  check(none.codes_result_num === 0 && none.codes_result.length === 0, 'qrcode without codes', none);
  const bad = await client.qrcode(picture('codes'), { location: 'maybe' });
  check(bad.error_code === 216100, 'qrcode bad location', bad);
  const address = await client.qrcodeUrl('https://example.com/code.png');
  check(address.error_code === 216102, 'qrcodeUrl', address);
});

test('bad values are refused with the parameter error', async () => {
  const asks = [
    ['accurate', { recognize_granularity: 'tiny' }],
    ['general', { vertexes_location: 'yes' }],
    ['accurateBasic', { probability: '1' }],
    ['generalBasic', { paragraph: 'maybe' }],
    ['generalBasic', { detect_direction: 'sure' }],
    ['accurateBasic', { language_type: 'KLINGON' }],
  ];
  for (const [method, options] of asks) {
    const answer = await client[method](picture('english'), options);
    check(answer.error_code === 216100, method + ' ' + JSON.stringify(options), answer);
  }
});

test('addresses and documents are not fetched, other methods not served', async () => {
  for (const method of ['accurateBasicUrl', 'generalBasicUrl', 'accurateUrl', 'generalUrl']) {
    const answer = await client[method]('https://example.com/picture.png');
    check(answer.error_code === 216102, method, answer);
  }
  const pdf = await client.accurateBasicPdf(Buffer.from('%PDF-1.4').toString('base64'));
  check(pdf.error_code === 216102, 'accurateBasicPdf', pdf);
  for (const method of ['idcard', 'handwriting', 'webImage']) {
    const answer = await client[method](picture('chinese'), 'front');
    check(answer.error_code === 3, method, answer);
  }
});

(async () => {
  const only = process.env.CLOUD_SDK_ONLY;
  for (const [name, run] of cases) {
    if (only && !name.includes(only))
      continue;
    const before = failures;
    try {
      await run();
    } catch (error) {
      check(false, name + ' threw', String(error && error.stack || error));
    }
    console.log((failures === before ? 'ok   ' : 'FAIL ') + name);
  }
  process.exit(failures ? 1 : 0);
})();
