// The page beside the native program, as ratios: 300 ROMs of 1 MiB added in the page (Chromium,
// headless) against `tolvik-cli info` of the same files on one core; the portable CRC-32 built for
// WebAssembly (under node) against the same loop built natively; and the page module's gzip size.
// Run by bench/web_bench.sh, which builds what it needs.

import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

import { makeRom, openBrowser, openPage, serveSite, waitIdle } from '../tests/web/support.js';

const { TOLVIK_SITE: site, TOLVIK_CLI: cli, TOLVIK_CRC_NATIVE: crcNative, TOLVIK_CRC_WASM: crcWasm } = process.env;
const RUNS = 5;
const ROMS = 300;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function romFiles() {
  const base = fs.existsSync('/dev/shm') ? '/dev/shm' : os.tmpdir();
  const folder = fs.mkdtempSync(path.join(base, 'tolvik-bench-'));
  const files = [];
  for (let i = 0; i < ROMS; ++i) {
    const file = path.join(folder, `rom${String(i).padStart(3, '0')}.smc`);
    fs.writeFileSync(file, makeRom({ size: 1 << 20, seed: i + 1 }));
    files.push(file);
  }
  return { folder, files };
}

function nativeInfo(files) {
  const times = [];
  for (let run = 0; run < RUNS; ++run) {
    const start = process.hrtime.bigint();
    const result = spawnSync('taskset', ['-c', '0', cli, 'info', ...files], { stdio: ['ignore', 'ignore', 'inherit'] });
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
    if (result.status !== 0) {
      throw new Error('tolvik-cli info failed');
    }
  }
  return median(times);
}

// What the browser alone takes to hand the same files to a worker and read them there, all at
// once: the floor under the page's add, which reads every byte.
async function readFloor(page, files) {
  await page.evaluate(() => {
    const input = document.createElement('input');
    input.type = 'file';
    input.multiple = true;
    input.id = 'bench-files';
    document.body.append(input);
    const source = `onmessage = async (e) => {
      const start = performance.now();
      await Promise.all(e.data.map((file) => file.arrayBuffer()));
      postMessage(performance.now() - start);
    };`;
    window.benchRead = new Promise((resolve) => {
      input.addEventListener('change', () => {
        const start = performance.now();
        const worker = new Worker(URL.createObjectURL(new Blob([source])));
        worker.onmessage = () => resolve(performance.now() - start);
        worker.postMessage([...input.files]);
      });
    });
  });
  await page.setInputFiles('#bench-files', files);
  return page.evaluate(() => window.benchRead);
}

// From the chooser's change event to the rows shown, measured in the page.
async function pageAdd(files) {
  const served = await serveSite(site);
  const browser = await openBrowser();
  const times = [];
  const floors = [];
  try {
    for (let run = 0; run < RUNS; ++run) {
      const page = await openPage(browser, served.origin + '/');
      await page.evaluate(() => {
        document.getElementById('add-roms').addEventListener('change', () => (window.benchStart = performance.now()), { capture: true, once: true });
      });
      await page.setInputFiles('#add-roms', files);
      await waitIdle(page);
      const { elapsed, rows } = await page.evaluate(() => ({
        elapsed: performance.now() - window.benchStart,
        rows: document.querySelectorAll('#rom-list [role="option"]').length,
      }));
      if (rows !== files.length) {
        throw new Error(`the page shows ${rows} rows of ${files.length}`);
      }
      times.push(elapsed);
      floors.push(await readFloor(page, files));
    }
  } finally {
    await browser.context.close();
    await served.close();
  }
  return { add: median(times), floor: median(floors) };
}

function crcSpeed(command, args) {
  const text = execFileSync(command, args, { encoding: 'utf8' });
  return Number(/([\d.]+) GiB\/s/.exec(text)[1]);
}

function gzipSize(file) {
  return zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length;
}

const { folder, files } = romFiles();
try {
  const native = nativeInfo(files);
  const page = await pageAdd(files);
  console.log(`Adding ${ROMS} ROMs of 1 MiB: page ${page.add.toFixed(0)} ms, tolvik-cli info on one core ${native.toFixed(0)} ms: ${(page.add / native).toFixed(2)} x native (target: at most 3 x)`);
  console.log(`  the browser alone handing the files to a worker and reading them: ${page.floor.toFixed(0)} ms, ${(page.floor / native).toFixed(2)} x native`);
} finally {
  fs.rmSync(folder, { recursive: true, force: true });
}

const wasmCrc = median([0, 1, 2].map(() => crcSpeed('node', [crcWasm])));
const nativeCrc = median([0, 1, 2].map(() => crcSpeed('taskset', ['-c', '0', crcNative])));
console.log(`Portable CRC-32: WebAssembly (node ${process.version}) ${wasmCrc} GiB/s, native ${nativeCrc} GiB/s: ${(wasmCrc / nativeCrc).toFixed(2)} x native (target: at least 0.8 x)`);

const wasm = gzipSize(path.join(site, 'tolvik-core.wasm'));
const glue = gzipSize(path.join(site, 'tolvik-core.js'));
const pageFiles = ['index.html', 'page.css', 'page.js', 'storage.js', 'zip.js', 'worker.js'].reduce((sum, name) => sum + gzipSize(path.join(site, name)), 0);
console.log(`The page module, gzip -9: tolvik-core.wasm ${(wasm / 1000).toFixed(1)} KB + tolvik-core.js ${(glue / 1000).toFixed(1)} KB = ${((wasm + glue) / 1000).toFixed(1)} KB (target: at most 300 KB); the page's own files ${(pageFiles / 1000).toFixed(1)} KB`);
