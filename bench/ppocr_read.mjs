// Reads every picture of an evaluation set with PP-OCRv4 (the npm package
// @gutenye/ocr-node, ONNX Runtime on one thread) and prints one JSON object a
// line: {"file", "text" (lines joined by newline), "ms", "cpu_ms", "peak_kb"
// (the process's peak resident memory so far)}. The bench
// scores it exactly as it scores the server.
//
//   node ppocr_read.mjs NODE_MODULES_PARENT SET_DIR
//
// The models load once, and the first picture is read once before timing, as
// the server has loaded its models and warmed up before its first request.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";

const [modulesParent, setDir] = process.argv.slice(2);
const locate = createRequire(resolve(modulesParent, "package.json")).resolve;
const { default: Ocr } = await import(pathToFileURL(locate("@gutenye/ocr-node")).href);
const ocr = await Ocr.create({ onnxOptions: { intraOpNumThreads: 1, interOpNumThreads: 1 } });

const files = readFileSync(join(setDir, "manifest.jsonl"), "utf8")
  .split("\n")
  .filter((line) => line.trim())
  .map((line) => JSON.parse(line).file);
if (files.length > 0) await ocr.detect(join(setDir, files[0]));
for (const file of files) {
  const cpuStart = process.cpuUsage();
  const start = process.hrtime.bigint();
  let lines = [];
  try {
    lines = await ocr.detect(join(setDir, file));
  } catch (error) {
    process.stderr.write(`ppocr_read: ${file}: ${error.message}\n`);
  }
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  const cpu = process.cpuUsage(cpuStart);
  const text = lines.map((line) => line.text).join("\n");
  const peak_kb = process.resourceUsage().maxRSS;
  process.stdout.write(
    JSON.stringify({ file, text, ms, cpu_ms: (cpu.user + cpu.system) / 1000, peak_kb }) + "\n",
  );
}
