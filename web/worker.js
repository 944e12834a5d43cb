// The page's worker: runs the core (the build session compiled to WebAssembly) off the page's
// thread, so that reading many ROMs never freezes the page. One request at a time, in order;
// only "stop" is heard while an add runs.
//
// The core's file system: /folder holds the files of the user's folder (quorvane.dat,
// Tolvik.bin) as the page hands them over; /in/N are the user's ROM files of one add, read in
// place (WORKERFS); /output the image a save writes; /extract/N the files an extract writes.

'use strict';

if (typeof createTolvikCore === 'undefined') {
  importScripts('tolvik-core.js');
}

const ready = createTolvikCore();
let session = null;
let mounts = 0;
// Every file the adds mounted, by its path here: the remembered list takes its rows' files from it.
const mountedFiles = new Map();
let extracts = 0;
let stopAsked = false;

const FOLDER = '/folder';

function core() {
  return ready;
}

function ensureFolder(FS, path) {
  const parts = path.split('/').filter(Boolean);
  let at = '';
  for (const part of parts) {
    at += '/' + part;
    try {
      FS.mkdir(at);
    } catch (e) {
      // There already.
    }
  }
}

function readIfThere(FS, path) {
  try {
    return FS.readFile(path);
  } catch (e) {
    return null;
  }
}

function putFolderFile(FS, name, bytes) {
  const path = FOLDER + '/' + name;
  if (bytes) {
    FS.writeFile(path, bytes);
  } else {
    try {
      FS.unlink(path);
    } catch (e) {
      // Not there.
    }
  }
}

// The files of one add, mounted where their bytes are read in place: item i (a file, or a folder
// with its tree) under N/i, so that names of different items never meet. The items as the core
// takes them, and each file by its path there.
function mountItems(FS, items) {
  const root = '/in/' + ++mounts;
  ensureFolder(FS, root);
  const blobs = [];
  const byPath = new Map();
  items.forEach((item, i) => {
    for (const { file, path } of item.files) {
      blobs.push({ name: i + '/' + path, data: file });
      byPath.set(root + '/' + i + '/' + path, file);
      mountedFiles.set(root + '/' + i + '/' + path, { file, path });
    }
  });
  FS.mount(FS.filesystems.WORKERFS, { blobs }, root);
  const given = items.map((item, i) => ({ directory: root + '/' + i, name: item.name, shownAs: item.name }));
  return { given, byPath };
}

let Module = null;

const READ_AHEAD_FILES = 16;
const READ_AHEAD_BYTES = 64 << 20;

// The files' bytes in order, read ahead a few at a time; a file too large to hold whole is read
// by the core in pieces as it goes (null here), as is one the core finds that was not mounted.
function readAhead(files) {
  const pending = [];
  let next = 0;
  let inFlight = 0;
  let cancelled = false;
  function fill() {
    while (!cancelled && next < files.length && pending.length < READ_AHEAD_FILES && inFlight < READ_AHEAD_BYTES) {
      const file = files[next++];
      if (!file || file.size > READ_AHEAD_BYTES) {
        pending.push({ size: 0, bytes: Promise.resolve(null) });
        continue;
      }
      inFlight += file.size;
      pending.push({ size: file.size, bytes: file.arrayBuffer().then((buffer) => new Uint8Array(buffer), () => null) });
    }
  }
  return {
    async next() {
      fill();
      const first = pending.shift();
      const bytes = await first.bytes;
      inFlight -= first.size;
      fill();
      return bytes;
    },
    cancel() {
      cancelled = true;
    },
  };
}

// WORKERFS reads each piece through the browser's file reader; a file read ahead is served from
// its bytes while they are held.
function serveHeldBytes(FS) {
  const ops = FS.filesystems.WORKERFS.stream_ops;
  const read = ops.read;
  ops.read = function (stream, buffer, offset, length, position) {
    const held = stream.node.held;
    if (!held) {
      return read.call(this, stream, buffer, offset, length, position);
    }
    if (position >= held.length) {
      return 0;
    }
    const piece = held.subarray(position, Math.min(held.length, position + length));
    buffer.set(piece, offset);
    return piece.length;
  };
}

// Lets the messages that came in meanwhile (a stop) be heard. Through a message channel rather
// than a timer, which browsers hold back to 4 ms once timers nest.
const channel = new MessageChannel();
const yielded = [];
channel.port1.onmessage = () => yielded.shift()();
function yieldToMessages() {
  return new Promise((resolve) => {
    yielded.push(resolve);
    channel.port2.postMessage(null);
  });
}

const operations = {
  async open({ files }) {
    const FS = Module.FS;
    for (const [name, bytes] of Object.entries(files)) {
      putFolderFile(FS, name, bytes);
    }
    const opened = session.open();
    return { opened, view: session.view() };
  },

  async folderFile({ name, bytes }) {
    putFolderFile(Module.FS, name, bytes);
    return { view: session.view() };
  },

  // Adds the items in order (files, archives, folders), telling the page how far it got; a stop
  // asked for in between ends it there, and what was added stays. The session finds the files
  // first, in the order it reads them; the browser reads a file fastest with several reads in
  // flight, so the next ones are read ahead while the core looks at one.
  async add({ items }) {
    const { given, byPath } = mountItems(Module.FS, items);
    return addGiven(given, byPath);
  },

  // The remembered list again: its files mounted as before, its rows as the settings file
  // stores them.
  async addRemembered({ files, rows }) {
    const { given: mounted, byPath } = mountItems(
      Module.FS,
      files.map((kept) => ({ name: kept.path, files: [{ file: kept.file, path: kept.path }] })),
    );
    const at = new Map(files.map((kept, i) => [kept.key, mounted[i].directory + '/' + kept.path]));
    const given = rows
      .filter((row) => at.has(row.key))
      .map((row) => ({ stored: at.get(row.key) + (row.member ? '/' + row.member : '') }));
    return addGiven(given, byPath);
  },

  async select({ row, fields }) {
    session.select(row, fields);
    return { view: session.view() };
  },

  async rename({ text }) {
    session.rename(text);
    return { view: session.view() };
  },

  async remove({ rows }) {
    session.remove(rows);
    return { view: session.view() };
  },

  async move({ row, delta }) {
    const moved = session.move(row, delta);
    return { moved, view: session.view() };
  },

  async sort({ fields }) {
    session.sort(fields);
    return { view: session.view() };
  },

  // "Save...": the database as the folder holds it now goes in first, so that the session's
  // merge keeps what another run (or tab) stored meanwhile.
  async save({ fields, database, remember }) {
    const FS = Module.FS;
    putFolderFile(FS, 'quorvane.dat', database);
    ensureFolder(FS, '/output');
    const result = session.save(fields, remember);
    result.remembered = remember && result.ok ? rememberedRows(result.remembered) : null;
    const transfer = [];
    let image = null;
    if (result.ok) {
      image = FS.readFile(result.output);
      FS.unlink(result.output);
      transfer.push(image.buffer);
    }
    const saved = readIfThere(FS, FOLDER + '/quorvane.dat');
    return { result, image, database: saved, view: session.view(), transfer };
  },

  // Extract: the games of an image taken out as ROM files with a quorvane.dat of their records,
  // written by the session into a folder of its own here, then handed to the page whole. With the
  // emulator image the page keeps, else (or when the image does not walk with it) the built-in
  // one's length.
  async extract({ file }) {
    const FS = Module.FS;
    const { given } = mountItems(FS, [{ name: file.name, files: [{ file, path: file.name }] }]);
    const imagePath = given[0].directory + '/' + given[0].name;
    const folder = '/extract/' + ++extracts;
    const kept = readIfThere(FS, FOLDER + '/Tolvik.bin') !== null;
    let result = Module.extract(imagePath, folder, kept);
    if (kept && result.stop === 'image') {
      result = Module.extract(imagePath, folder + 'b', false);
    }
    const written = result.stop === 'image' && kept ? folder + 'b' : folder;
    const transfer = [];
    const files = result.files.map((game) => {
      const path = written + '/' + game.fileName;
      const bytes = FS.readFile(path);
      transfer.push(bytes.buffer);
      return { ...game, bytes, fileCrc: Module.crcOfFile(path) };
    });
    const databasePath = written + '/quorvane.dat';
    const database = readIfThere(FS, databasePath);
    const databaseCrc = database ? Module.crcOfFile(databasePath) : 0;
    if (database) {
      transfer.push(database.buffer);
    }
    for (const dir of [folder, folder + 'b']) {
      removeTree(FS, dir);
    }
    return { result, files, database, databaseCrc, transfer };
  },
};

// Adds what the core is given, telling the page how far it got; a stop asked for in between ends it
// there, and what was added stays. The session finds the files first, in the order it reads them;
// the browser reads a file fastest with several reads in flight, so the next ones are read ahead
// while the core looks at one.
async function addGiven(given, byPath) {
  const FS = Module.FS;
  const found = session.beginAdd(given);
  const ahead = readAhead(found.map((f) => byPath.get(f.path) || null));
  let stopped = false;
  let lastYield = performance.now();
  for (let i = 0; i < found.length; ++i) {
    const held = await ahead.next();
    // Now and then: hearing a stop, and telling the page how far it is.
    if (i === 0 || performance.now() - lastYield > 40) {
      await yieldToMessages();
      lastYield = performance.now();
      postMessage({ progress: { done: i, total: found.length, name: found[i].name } });
    }
    if (stopAsked) {
      stopped = true;
      break;
    }
    const node = byPath.has(found[i].path) ? FS.lookupPath(found[i].path).node : null;
    if (node) {
      node.held = held;
    }
    try {
      session.addNext();
    } finally {
      if (node) {
        node.held = null;
      }
    }
  }
  ahead.cancel();
  const refusals = session.endAdd();
  return { refusals, stopped, view: session.view() };
}

// The rows a save remembered, each by the file it came from (kept once, however many rows it
// gave) and, for an archive's member, the member's name.
function rememberedRows(storedTexts) {
  const files = new Map();
  const rows = [];
  for (const text of storedTexts) {
    let source = text;
    while (source && !mountedFiles.has(source)) {
      source = source.slice(0, Math.max(0, source.lastIndexOf('/')));
    }
    if (!source) {
      continue;
    }
    if (!files.has(source)) {
      const { file, path } = mountedFiles.get(source);
      files.set(source, { key: String(files.size), file, path });
    }
    rows.push({ key: files.get(source).key, member: text.slice(source.length + 1) });
  }
  return { files: [...files.values()], rows };
}

function removeTree(FS, path) {
  let names;
  try {
    names = FS.readdir(path);
  } catch (e) {
    return;
  }
  for (const name of names) {
    if (name === '.' || name === '..') {
      continue;
    }
    const child = path + '/' + name;
    if (FS.isDir(FS.stat(child).mode)) {
      removeTree(FS, child);
    } else {
      FS.unlink(child);
    }
  }
  FS.rmdir(path);
}

let queue = Promise.resolve();

self.onmessage = (event) => {
  const { id, op, args } = event.data;
  if (op === 'stop') {
    stopAsked = true;
    return;
  }
  if (op === 'add') {
    // A stop asked for from here on is this add's, even before it starts.
    stopAsked = false;
  }
  queue = queue.then(async () => {
    try {
      if (!Module) {
        Module = await core();
        ensureFolder(Module.FS, FOLDER);
        serveHeldBytes(Module.FS);
        session = new Module.PageSession();
      }
      const result = await operations[op](args || {});
      const transfer = result.transfer || [];
      delete result.transfer;
      postMessage({ id, result }, transfer);
    } catch (error) {
      postMessage({ id, error: String(error && error.message ? error.message : error) });
    }
  });
};
