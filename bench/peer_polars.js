// The Polars side of the benchmarks (the npm package nodejs-polars).
//
//     node peer_polars.js FILE [--tab]
//
// Reads FILE with readCSV (no header row, every column as text) into a
// DataFrame, so that every field of every row is made; prints the time of
// the read and the rows in the form of the engine programs. Polars takes
// its number of threads from POLARS_MAX_THREADS (default: the processors
// the process may use). The module is found through NODE_PATH (bench/run.sh
// installs it under the build folder). FILE must be UTF-8 text, and its
// name must end in .csv or .tsv for readCSV to take it as a path.
"use strict";

const pl = require("nodejs-polars");

function main() {
    const args = process.argv.slice(2);
    const file = args[0];
    if (!file) {
        console.error("usage: peer_polars.js FILE [--tab]");
        return 2;
    }
    const start = process.hrtime.bigint();
    const df = pl.readCSV(file, {
        hasHeader: false,
        sep: args.includes("--tab") ? "\t" : ",",
        quoteChar: '"',
        inferSchemaLength: 0, // every column as text
    });
    const seconds = Number(process.hrtime.bigint() - start) / 1e9;
    const threads = process.env.POLARS_MAX_THREADS || "all";
    console.log(`seconds=${seconds.toFixed(6)} records=${df.height} threads=${threads}`);
    return 0;
}

try {
    process.exit(main());
} catch (err) {
    console.log(`error=polars reason=${JSON.stringify(String(err.message || err))}`);
    process.exit(1);
}
