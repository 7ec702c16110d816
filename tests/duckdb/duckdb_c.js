// Runs `duckdb -c SQL` where the duckdb program is not installed: the same statements in
// DuckDB's own engine, its build for Node.js, in an in-memory database as the program opens
// one, each statement in turn, the rows of each written to standard output as CSV with a
// header:
//   node duckdb_c.js TOOLS -c SQL
// TOOLS is the folder where npm installed package.json's packages (npm ci --prefix TOOLS).
// It stands in for the program in README's DuckDB lines, which show no output: a statement
// that fails fails the step, and what a statement writes (COPY ... TO) is read by the steps
// after it.
'use strict';
const path = require('path');

const [tools, option, sql] = process.argv.slice(2);
if (option !== '-c' || sql === undefined) {
  console.error('usage: node duckdb_c.js TOOLS -c SQL');
  process.exit(2);
}
const { DuckDBInstance } = require(path.resolve(tools, 'node_modules', '@duckdb/node-api'));

function csvField(value) {
  const text = value === null ? '' : String(value);
  return /[",\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

(async () => {
  const instance = await DuckDBInstance.create(':memory:');
  const connection = await instance.connect();
  const statements = await connection.extractStatements(sql);
  for (let i = 0; i < statements.count; ++i) {
    const result = await (await statements.prepare(i)).runAndReadAll();
    const lines = [result.columnNames().map(csvField).join(',')];
    for (const row of result.getRowsJS()) lines.push(row.map(csvField).join(','));
    process.stdout.write(lines.join('\n') + '\n');
  }
})().catch((error) => {
  console.error(`Error: ${error.message}`);
  process.exitCode = 1;
});
