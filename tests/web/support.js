// What the page tests share: the site served from a server of the test's own that records every
// request, Debian's Chromium started headless with a fresh profile, ROM files and zip archives made
// in the test, and the native tolvik-cli to compare the page's image with.

import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

export const SITE = process.env.TOLVIK_SITE;
export const SINGLE_FILE = process.env.TOLVIK_SINGLE_FILE;
export const CLI = process.env.TOLVIK_CLI;

function onPath(name) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir, name);
    if (fs.existsSync(candidate)) {
      return candidate;
    }
  }
  return null;
}

export const CHROMIUM = process.env.TOLVIK_CHROMIUM || onPath('chromium') || onPath('chromium-browser');

export function tempFolder(prefix = 'tolvik-page-') {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// ---- The site and the requests made to it ---------------------------------------------------

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };

export async function serveSite(root = SITE) {
  const served = [];
  const server = http.createServer((request, response) => {
    let name = decodeURIComponent(new URL(request.url, 'http://host').pathname);
    served.push(name);
    if (name === '/') {
      name = '/index.html';
    }
    const file = path.join(root, path.normalize(name));
    if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'content-type': TYPES[path.extname(file)] || 'application/octet-stream' });
    response.end(fs.readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return { origin, served, close: () => new Promise((resolve) => server.close(resolve)) };
}

// ---- The browser ----------------------------------------------------------------------------

// A browser profile of its own (kept when `profile` is given, for a second visit), with
// everything that would reach the network by itself turned off. Every request the pages make is
// recorded.
export async function openBrowser({ profile = tempFolder('tolvik-profile-'), viewport = { width: 1280, height: 900 } } = {}) {
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    acceptDownloads: true,
    viewport,
    args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
  const requests = [];
  const errors = [];
  context.on('request', (request) => requests.push(request.url()));
  const page = context.pages()[0] || (await context.newPage());
  page.on('pageerror', (error) => errors.push(error.message));
  return { context, page, requests, errors, profile };
}

export async function openPage(browser, url) {
  await browser.page.goto(url);
  await browser.page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
  return browser.page;
}

// ---- ROMs and archives ----------------------------------------------------------------------

const MODE20_WINDOW = 0x7fd0;
const MODE21_WINDOW = 0xffd0;

// A body of noise from `seed` (the top byte of a linear congruential sequence, as the C++ tests'
// builder makes it), an internal header planted in the mode 20 or mode 21 window, and a copier
// header in front when asked.
export function makeRom({ size = 0x8000 * 4, seed = 1, mode21 = false, sram = 0, copierHeader = false } = {}) {
  const body = Buffer.alloc(size);
  let state = (Math.imul(seed, 2654435761) + 1) >>> 0;
  for (let i = 0; i < size; ++i) {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    body[i] = state >>> 24;
  }
  const window = mode21 ? MODE21_WINDOW : MODE20_WINDOW;
  for (const w of [MODE20_WINDOW, MODE21_WINDOW]) {
    body.fill(0, w, Math.min(size, w + 48));
  }
  if (window + 48 <= size) {
    body[window + 5] = mode21 ? 0x21 : 0x20;
    body[window + 8] = sram;
    body[window + 44] = 0x00;
    body[window + 45] = 0x80;
  }
  return copierHeader ? Buffer.concat([Buffer.alloc(512, 0x55), body]) : body;
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) {
    c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  }
  return c >>> 0;
});

export function crc32(bytes) {
  let crc = 0xffffffff;
  for (const byte of bytes) {
    crc = CRC_TABLE[(crc ^ byte) & 0xff] ^ (crc >>> 8);
  }
  return (crc ^ 0xffffffff) >>> 0;
}

// members: [{name, data, deflate = true, crc (to lie about it)}]
export function makeZip(members) {
  const parts = [];
  const directory = [];
  let offset = 0;
  for (const m of members) {
    const name = Buffer.from(m.name);
    const packed = m.deflate === false ? m.data : zlib.deflateRawSync(m.data);
    const crc = m.crc ?? crc32(m.data);
    const method = m.deflate === false ? 0 : 8;
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4);
    local.writeUInt16LE(method, 8);
    local.writeUInt32LE(crc, 14);
    local.writeUInt32LE(packed.length, 18);
    local.writeUInt32LE(m.data.length, 22);
    local.writeUInt16LE(name.length, 26);
    parts.push(local, name, packed);
    const entry = Buffer.alloc(46);
    entry.writeUInt32LE(0x02014b50, 0);
    entry.writeUInt16LE(20, 4);
    entry.writeUInt16LE(20, 6);
    entry.writeUInt16LE(method, 10);
    entry.writeUInt32LE(crc, 16);
    entry.writeUInt32LE(packed.length, 20);
    entry.writeUInt32LE(m.data.length, 24);
    entry.writeUInt16LE(name.length, 28);
    entry.writeUInt32LE(offset, 42);
    directory.push(entry, name);
    offset += 30 + name.length + packed.length;
  }
  const directoryBytes = Buffer.concat(directory);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(members.length, 8);
  end.writeUInt16LE(members.length, 10);
  end.writeUInt32LE(directoryBytes.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...parts, directoryBytes, end]);
}

export function writeFiles(folder, files) {
  const paths = [];
  for (const [name, bytes] of Object.entries(files)) {
    const file = path.join(folder, name);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, bytes);
    paths.push(file);
  }
  return paths;
}

// ---- The native program -------------------------------------------------------------------

// tolvik-cli build of `roms` (paths, in order) in a folder of its own: the image's bytes and the
// database it wrote.
export function cliBuild(roms, { database = null, emulator = null } = {}) {
  const folder = tempFolder('tolvik-cli-');
  const args = ['build', '--output', path.join(folder, 'Tolvik.ds.gba'), '--database', path.join(folder, 'quorvane.dat')];
  if (database) {
    fs.writeFileSync(path.join(folder, 'quorvane.dat'), database);
  }
  if (emulator) {
    fs.writeFileSync(path.join(folder, 'emulator.bin'), emulator);
    args.push('--emulator', path.join(folder, 'emulator.bin'));
  }
  execFileSync(CLI, [...args, ...roms], { cwd: folder, stdio: ['ignore', 'ignore', 'pipe'] });
  return {
    image: fs.readFileSync(path.join(folder, 'Tolvik.ds.gba')),
    database: fs.readFileSync(path.join(folder, 'quorvane.dat')),
  };
}

// ---- Driving the page ---------------------------------------------------------------------

export async function addRoms(page, paths) {
  await page.setInputFiles('#add-roms', paths);
  await waitIdle(page);
}

// Until the page has done all the user asked.
export async function waitIdle(page) {
  await page.evaluate(() => window.tolvikIdle && window.tolvikIdle());
}

export async function rowTexts(page) {
  return page.$$eval('#rom-list [role="option"] .row-text', (items) => items.map((item) => item.textContent));
}

export async function saveImage(page) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
  const file = path.join(tempFolder('tolvik-download-'), download.suggestedFilename());
  await download.saveAs(file);
  await waitIdle(page);
  return { name: download.suggestedFilename(), bytes: fs.readFileSync(file) };
}

export async function exportDatabase(page) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#export-database')]);
  const file = path.join(tempFolder('tolvik-download-'), 'quorvane.dat');
  await download.saveAs(file);
  return fs.readFileSync(file);
}

export async function messages(page) {
  return (await page.textContent('#messages')) || '';
}

// Files and folders dropped on the list as the system drops them: the browser's own drag events,
// with directory entries for folders.
export async function dropPaths(browser, page, paths) {
  const cdp = await browser.context.newCDPSession(page);
  const box = await page.locator('#drop-zone').boundingBox();
  const at = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  const data = { items: [], files: paths, dragOperationsMask: 1 };
  for (const type of ['dragEnter', 'dragOver', 'drop']) {
    await cdp.send('Input.dispatchDragEvent', { type, ...at, data });
  }
  await cdp.detach();
  await page.waitForFunction(() => document.querySelector('#rom-list').children.length > 0 || document.querySelector('#messages').textContent !== '');
  await waitIdle(page);
}

// The members of a zip the page made (stored, as it makes them): {name: bytes}.
export function readStoredZip(bytes) {
  const members = {};
  const end = bytes.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
  const count = bytes.readUInt16LE(end + 10);
  let at = bytes.readUInt32LE(end + 16);
  for (let i = 0; i < count; ++i) {
    const method = bytes.readUInt16LE(at + 10);
    const crc = bytes.readUInt32LE(at + 16);
    const size = bytes.readUInt32LE(at + 24);
    const nameLength = bytes.readUInt16LE(at + 28);
    const extraLength = bytes.readUInt16LE(at + 30);
    const commentLength = bytes.readUInt16LE(at + 32);
    const local = bytes.readUInt32LE(at + 42);
    const name = bytes.subarray(at + 46, at + 46 + nameLength).toString();
    const dataStart = local + 30 + bytes.readUInt16LE(local + 26) + bytes.readUInt16LE(local + 28);
    const data = Buffer.from(bytes.subarray(dataStart, dataStart + size));
    if (method !== 0 || crc32(data) !== crc) {
      throw new Error(`${name}: not stored, or its CRC is wrong`);
    }
    members[name] = data;
    at += 46 + nameLength + extraLength + commentLength;
  }
  return members;
}

// tolvik-cli extract of `image` into a folder of its own: {file name: bytes}.
export function cliExtract(image) {
  const folder = tempFolder('tolvik-extract-');
  fs.writeFileSync(path.join(folder, 'image.gba'), image);
  execFileSync(CLI, ['extract', '--to', 'out', 'image.gba'], { cwd: folder, stdio: ['ignore', 'ignore', 'pipe'] });
  const out = path.join(folder, 'out');
  return Object.fromEntries(fs.readdirSync(out).map((name) => [name, fs.readFileSync(path.join(out, name))]));
}
