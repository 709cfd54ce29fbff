//! The Rust csv crate's side of the benchmarks.
//!
//!     bench-csv-rust import FILE [--tab]
//!     bench-csv-rust export POOL RECORDS OUT [--tab]
//!
//! import reads FILE with a csv::Reader (no header row, rows of any width,
//! one ByteRecord reused) and touches every field: non-empty fields are
//! counted, their lengths and first bytes added up. export writes the same
//! header row and records as the engine's export program with a csv::Writer
//! that quotes only where needed, lines ended by CR LF. Each prints one line
//! of key=value pairs in the form of the engine programs.

use std::env;
use std::fs::File;
use std::io::BufReader;
use std::process::ExitCode;
use std::time::Instant;

fn delimiter(tab: bool) -> u8 {
    if tab {
        b'\t'
    } else {
        b','
    }
}

fn run_import(path: &str, tab: bool) -> Result<(), String> {
    let start = Instant::now();
    let file = File::open(path).map_err(|e| format!("open {e}"))?;
    let mut reader = csv::ReaderBuilder::new()
        .has_headers(false)
        .flexible(true)
        .delimiter(delimiter(tab))
        .buffer_capacity(1 << 16)
        .from_reader(file);
    let mut record = csv::ByteRecord::new();
    let (mut records, mut fields, mut bytes, mut first) = (0u64, 0u64, 0u64, 0u64);
    while reader.read_byte_record(&mut record).map_err(|e| format!("parse {e}"))? {
        records += 1;
        for field in record.iter() {
            if let Some(&b) = field.first() {
                fields += 1;
                bytes += field.len() as u64;
                first += u64::from(b);
            }
        }
    }
    let seconds = start.elapsed().as_secs_f64();
    println!(
        "seconds={seconds:.6} records={records} fields={fields} text_bytes={bytes} first_bytes={first}"
    );
    Ok(())
}

fn run_export(pool: &str, records: u64, out: &str, tab: bool) -> Result<(), String> {
    // The pool is a comma-separated file, whatever the output's separator.
    let file = File::open(pool).map_err(|e| format!("pool {e}"))?;
    let mut reader = csv::ReaderBuilder::new()
        .has_headers(false)
        .flexible(true)
        .from_reader(BufReader::new(file));
    let mut rows = Vec::new();
    for row in reader.byte_records() {
        rows.push(row.map_err(|e| format!("pool {e}"))?);
    }
    if rows.is_empty() {
        return Err("pool empty".into());
    }
    let names: Vec<String> = (1..=rows[0].len()).map(|n| format!("Spalte {n}")).collect();

    let start = Instant::now();
    let file = File::create(out).map_err(|e| format!("open {e}"))?;
    let mut writer = csv::WriterBuilder::new()
        .delimiter(delimiter(tab))
        .terminator(csv::Terminator::CRLF)
        .quote_style(csv::QuoteStyle::Necessary)
        .flexible(true)
        .buffer_capacity(1 << 16)
        .from_writer(file);
    writer.write_record(&names).map_err(|e| format!("write {e}"))?;
    for n in 0..records {
        writer
            .write_byte_record(&rows[(n % rows.len() as u64) as usize])
            .map_err(|e| format!("write {e}"))?;
    }
    writer.flush().map_err(|e| format!("write {e}"))?;
    drop(writer);
    let seconds = start.elapsed().as_secs_f64();
    let size = std::fs::metadata(out).map_err(|e| format!("stat {e}"))?.len();
    println!("seconds={seconds:.6} records={records} out_bytes={size}");
    Ok(())
}

fn main() -> ExitCode {
    let args: Vec<String> = env::args().collect();
    let tab = args.iter().any(|a| a == "--tab");
    let args: Vec<&str> = args.iter().map(String::as_str).filter(|a| *a != "--tab").collect();
    let result = match args.as_slice() {
        [_, "import", path] => run_import(path, tab),
        [_, "export", pool, records, out] => match records.parse() {
            Ok(n) => run_export(pool, n, out, tab),
            Err(_) => Err("records".into()),
        },
        _ => {
            eprintln!(
                "usage: bench-csv-rust import FILE [--tab]\n       bench-csv-rust export POOL RECORDS OUT [--tab]"
            );
            return ExitCode::from(2);
        }
    };
    match result {
        Ok(()) => ExitCode::SUCCESS,
        Err(e) => {
            println!("error=\"{e}\"");
            ExitCode::FAILURE
        }
    }
}
