// Runs an ONNX model with onnxruntime-node on its CPU library.
// Usage: node run_model.js RUNTIME_FOLDER MODEL.onnx
// Reads {"rows": [[...], ...]} from the standard input and writes
// {"type": ..., "dims": [...], "outputs": [[...], ...]} to the standard output:
// the model's "output" for the rows given as one double batch.
'use strict';
const path = require('path');

async function main() {
  const [runtimeFolder, model] = process.argv.slice(2);
  const ort = require(path.join(path.resolve(runtimeFolder), 'node_modules', 'onnxruntime-node'));
  let text = '';
  for await (const chunk of process.stdin) text += chunk;
  const rows = JSON.parse(text).rows;
  const width = rows[0].length;
  const session = await ort.InferenceSession.create(model, { executionProviders: ['cpu'] });
  const input = new ort.Tensor('float64', Float64Array.from(rows.flat()), [rows.length, width]);
  const result = await session.run({ input });
  const output = result.output;
  const count = output.dims[1];
  const outputs = [];
  for (let p = 0; p < rows.length; ++p)
    outputs.push(Array.from(output.data.subarray(p * count, (p + 1) * count)));
  // JSON gives each double's shortest exact text, so nothing is lost on the way.
  process.stdout.write(JSON.stringify({ type: output.type, dims: output.dims, outputs }));
}

main().catch((error) => {
  process.stderr.write(`run_model: ${error.message}\n`);
  process.exit(1);
});
