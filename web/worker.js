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

// The files of one add, mounted where their bytes are read in place. Each keeps its folders
// (a dropped folder's tree), under a number of its own so that names never meet.
function mountFiles(FS, files) {
  const root = '/in/' + ++mounts;
  ensureFolder(FS, root);
  const blobs = files.map((f, i) => ({ name: i + '/' + f.path, data: f.file }));
  FS.mount(FS.filesystems.WORKERFS, { blobs }, root);
  return files.map((f, i) => {
    const full = root + '/' + i + '/' + f.path;
    const slash = full.lastIndexOf('/');
    return { directory: full.slice(0, slash), name: full.slice(slash + 1) };
  });
}

let Module = null;

function yieldToMessages() {
  return new Promise((resolve) => setTimeout(resolve, 0));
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

  // Adds the files in order, telling the page how far it got; a stop asked for in between ends
  // it there, and what was added stays.
  async add({ files }) {
    stopAsked = false;
    const items = mountFiles(Module.FS, files);
    const refusals = [];
    let stopped = false;
    let lastYield = performance.now();
    for (let i = 0; i < items.length; ++i) {
      if (performance.now() - lastYield > 40) {
        await yieldToMessages();
        lastYield = performance.now();
      }
      if (stopAsked) {
        stopped = true;
        break;
      }
      postMessage({ progress: { done: i, total: items.length, name: files[i].path } });
      const refused = session.add([items[i]]);
      for (let r = 0; r < refused.length; ++r) {
        refusals.push(shownPath(refused[r]));
      }
    }
    return { refusals, stopped, view: session.view() };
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
  async save({ fields, database }) {
    const FS = Module.FS;
    putFolderFile(FS, 'quorvane.dat', database);
    ensureFolder(FS, '/output');
    const result = session.save(fields);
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
};

// A path in the core's file system as the user knows it: the name they gave, without the mount.
function shownPath(text) {
  return text.replace(/\/in\/\d+\/\d+\//g, '');
}

let queue = Promise.resolve();

self.onmessage = (event) => {
  const { id, op, args } = event.data;
  if (op === 'stop') {
    stopAsked = true;
    return;
  }
  queue = queue.then(async () => {
    try {
      if (!Module) {
        Module = await core();
        ensureFolder(Module.FS, FOLDER);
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
