// Runs an ONNX model with onnxruntime-node on its CPU library.
// Usage: node run_model.js RUNTIME_FOLDER MODEL.onnx
// Reads {"rows": [[...], ...]} from the standard input and writes
// {"type": ..., "dims": [...], "outputs": [[...], ...]} to the standard output:
// the model's "output" for the rows given as one double batch. A model of
// raw columns reads {"columns": [{"name", "type": "float64" or "string",
// "values": [...]}, ...]} instead, each column one [N, 1] input, a null
// among numbers standing for NaN.
'use strict';
const path = require('path');

async function main() {
  const [runtimeFolder, model] = process.argv.slice(2);
  const ort = require(path.join(path.resolve(runtimeFolder), 'node_modules', 'onnxruntime-node'));
  let text = '';
  for await (const chunk of process.stdin) text += chunk;
  const request = JSON.parse(text);
  const session = await ort.InferenceSession.create(model, { executionProviders: ['cpu'] });
  const feeds = {};
  let rowCount;
  if (request.columns) {
    for (const column of request.columns) {
      const values = column.type === 'string' ? column.values
        : Float64Array.from(column.values, (v) => (v === null ? NaN : v));
      feeds[column.name] = new ort.Tensor(column.type, values, [column.values.length, 1]);
      rowCount = column.values.length;
    }
  } else {
    const rows = request.rows;
    feeds.input = new ort.Tensor('float64', Float64Array.from(rows.flat()), [rows.length, rows[0].length]);
    rowCount = rows.length;
  }
  const result = await session.run(feeds);
  const output = result.output;
  const count = output.dims[1];
  const outputs = [];
  for (let p = 0; p < rowCount; ++p)
    outputs.push(Array.from(output.data.subarray(p * count, (p + 1) * count)));
  // JSON gives each double's shortest exact text, so nothing is lost on the way.
  process.stdout.write(JSON.stringify({ type: output.type, dims: output.dims, outputs }));
}

main().catch((error) => {
  process.stderr.write(`run_model: ${error.message}\n`);
  process.exit(1);
});
