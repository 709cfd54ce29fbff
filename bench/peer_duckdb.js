// The DuckDB side of the benchmarks (the npm package @duckdb/node-api).
//
//     node peer_duckdb.js FILE COLUMNS [--tab] [--threads N]
//
// Reads FILE with read_csv (no header row, every column as text, quotes
// and doubled quotes as the files have them) into a materialized result,
// so that every field of every row is made; prints the time of the query
// and the rows in the form of the engine programs. --threads sets DuckDB's
// worker threads (default: as many as the machine has). The module is
// found through NODE_PATH (bench/run.sh installs it under the build
// folder). FILE must be UTF-8 text: DuckDB checks it.
"use strict";

const { DuckDBInstance } = require("@duckdb/node-api");

function sqlText(s) {
    return "'" + s.replace(/'/g, "''") + "'";
}

async function main() {
    const args = process.argv.slice(2);
    const [file, columns] = args;
    const tab = args.includes("--tab");
    const at = args.indexOf("--threads");
    const threads = at >= 0 ? args[at + 1] : undefined;
    if (!file || !(Number(columns) > 0)) {
        console.error("usage: peer_duckdb.js FILE COLUMNS [--tab] [--threads N]");
        return 2;
    }
    const instance = await DuckDBInstance.create(":memory:", threads ? { threads } : {});
    const conn = await instance.connect();
    // The columns are named, so that nothing of the file is sniffed first.
    const names = [];
    for (let i = 1; i <= Number(columns); ++i)
        names.push(`'c${i}': 'VARCHAR'`);
    const sql =
        `SELECT * FROM read_csv(${sqlText(file)}, delim=${sqlText(tab ? "\t" : ",")}, ` +
        `quote='"', escape='"', header=false, auto_detect=false, ` +
        `new_line='\\r\\n', columns={${names.join(", ")}})`;
    const start = process.hrtime.bigint();
    const result = await conn.run(sql);
    const rows = result.rowCount;
    const seconds = Number(process.hrtime.bigint() - start) / 1e9;
    const used = (await conn.runAndReadAll("SELECT current_setting('threads')")).getRows()[0][0];
    console.log(`seconds=${seconds.toFixed(6)} records=${rows} threads=${used}`);
    return 0;
}

main().then(
    (rc) => process.exit(rc),
    (err) => {
        console.log(`error=duckdb reason=${JSON.stringify(String(err.message || err))}`);
        process.exit(1);
    });
