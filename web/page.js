// The page: the list, the settings panel, "Save..." and the files kept between visits. It shows
// what the core says and hands it what the user did; the core (in the worker) decides the list's
// rules, the panel's fields, the total and its limit, the build and the database's merge. A
// second, idle instance of the core on this thread answers the panel's typing rules, which must be
// known before a key press lands.

import { BrowserStore, FolderStore, chooseFolder, folderAccessOffered, forgetFolder, getSetting, mayWrite, putSetting, rememberedFolder, sameBytes } from './storage.js';
import { zipOf } from './zip.js';

const DATABASE = 'quorvane.dat';
const EMULATOR = 'Tolvik.bin';
const IMAGE_NAME = 'Tolvik.ds.gba';
const PROGRESS_DELAY_MS = 500;
const TEXT_COUNT = 7;
const CHECK_COUNT = 5;
const DIFFERENCE = 3;

const $ = (id) => document.getElementById(id);

// ---- The core: the worker, and the rules on this thread --------------------------------------

function scriptText(id) {
  const element = document.getElementById(id);
  return element ? element.textContent : null;
}

function startWorker() {
  const core = scriptText('core-source');
  if (core !== null) {
    // The single file: the worker is made from the text it carries.
    const source = core + '\n' + scriptText('worker-source');
    return new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
  }
  return new Worker('worker.js');
}

function loadRules() {
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    const core = scriptText('core-source');
    if (core !== null) {
      // An inline script runs as it is put in.
      script.textContent = core;
      document.head.append(script);
      resolve(createTolvikCore());
      return;
    }
    script.src = 'tolvik-core.js';
    script.onload = () => resolve(createTolvikCore());
    script.onerror = () => reject(new Error('tolvik-core.js did not load'));
    document.head.append(script);
  });
}

class Core {
  constructor(worker) {
    this.worker = worker;
    this.nextId = 1;
    this.pending = new Map();
    this.onProgress = () => {};
    worker.onmessage = (event) => {
      const message = event.data;
      if (message.progress) {
        this.onProgress(message.progress);
        return;
      }
      const waiting = this.pending.get(message.id);
      this.pending.delete(message.id);
      if (message.error !== undefined) {
        waiting.reject(new Error(message.error));
      } else {
        waiting.resolve(message.result);
      }
    };
    worker.onerror = (event) => {
      say(`The page's worker stopped: ${event.message || 'an error'}. Reload the page.`);
    };
  }

  call(op, args = {}, transfer = []) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      this.worker.postMessage({ id, op, args }, transfer);
    });
  }

  stop() {
    this.worker.postMessage({ op: 'stop' });
  }
}

// ---- State ------------------------------------------------------------------------------------

const state = {
  core: null,
  rules: null,
  store: null,
  view: null,
  selected: new Set(),
  anchor: -1,
  shownName: '',
  loadedDatabase: null, // the database file as this session read it, to tell a change made meanwhile
  busy: false,
};

let chain = Promise.resolve();
// One action at a time, in the order the user did them.
function run(action) {
  chain = chain.then(action).catch((error) => say(String(error && error.message ? error.message : error)));
  return chain;
}

// A folder given as a directory handle, as "Use a folder..." gives one: for the tests, which have
// no folder chooser to click through.
window.tolvikUseFolder = (handle) => run(() => switchStore(new FolderStore(handle)));

// Resolves once everything the user asked for is done: for the tests and the benchmark.
window.tolvikIdle = async () => {
  let seen;
  do {
    seen = chain;
    await seen;
  } while (seen !== chain);
};

// ---- Messages ---------------------------------------------------------------------------------

function say(...paragraphs) {
  const box = $('messages');
  box.replaceChildren();
  for (const text of paragraphs.filter(Boolean)) {
    const p = document.createElement('p');
    p.textContent = text;
    box.append(p);
  }
}

// ---- The list ---------------------------------------------------------------------------------

function rowCount() {
  return state.view ? state.view.rows.length : 0;
}

function renderList() {
  const list = $('rom-list');
  const view = state.view;
  list.replaceChildren();
  view.rows.forEach((row, index) => {
    const item = document.createElement('li');
    item.id = 'row-' + index;
    item.setAttribute('role', 'option');
    item.setAttribute('aria-selected', state.selected.has(index) ? 'true' : 'false');
    item.dataset.row = String(index);
    if (index === view.current) {
      item.classList.add('current');
    }
    const text = document.createElement('span');
    text.className = 'row-text';
    text.textContent = row.text;
    item.append(text);
    if (row.patched) {
      item.title = 'patched';
    }
    if (row.note) {
      const note = document.createElement('span');
      note.className = 'row-note';
      note.textContent = row.note;
      item.append(note);
    }
    list.append(item);
  });
  if (view.current >= 0) {
    list.setAttribute('aria-activedescendant', 'row-' + view.current);
    const current = $('row-' + view.current);
    if (current) {
      current.scrollIntoView({ block: 'nearest' });
    }
  } else {
    list.removeAttribute('aria-activedescendant');
  }
  $('list-empty').hidden = view.rows.length > 0;
  $('total').value = view.total;
  $('total').textContent = view.total;
  const any = view.rows.length > 0;
  $('remove').disabled = !any;
  $('sort').disabled = !any;
  $('move-up').disabled = !(view.current > 0);
  $('move-down').disabled = !(view.current >= 0 && view.current < view.rows.length - 1);
}

// ---- The panel --------------------------------------------------------------------------------

function textInputs() {
  return [...document.querySelectorAll('[data-text]')].sort((a, b) => a.dataset.text - b.dataset.text);
}

function checkInputs() {
  return [...document.querySelectorAll('[data-check]')].sort((a, b) => a.dataset.check - b.dataset.check);
}

// The fields as the user left them, for the core to commit.
function panelFields() {
  return {
    texts: textInputs().map((input) => input.value),
    checks: checkInputs().map((input) => input.checked),
  };
}

function applyEnabling() {
  const bound = state.view ? state.view.bound : false;
  const difference = checkInputs()[DIFFERENCE].checked;
  textInputs().forEach((input, field) => {
    input.disabled = !state.rules.textEnabled(field, bound, difference);
  });
  checkInputs().forEach((input, check) => {
    input.disabled = !state.rules.checkEnabled(check, bound);
  });
  $('save').disabled = !bound;
}

// Fills the panel from the current row, as the window does when the binding changes.
function renderPanel() {
  const view = state.view;
  const fields = view.fields;
  textInputs().forEach((input, field) => {
    input.value = fields.texts[field];
  });
  checkInputs().forEach((input, check) => {
    input.checked = fields.checks[check];
  });
  state.shownName = textInputs()[0].value;
  $('file-name').textContent = view.fileName;
  $('rom-size').textContent = view.romSize;
  $('file-note').textContent = view.fileNote;
  applyEnabling();
}

function show(view, { panel = false } = {}) {
  const bindingChanged = !state.view || state.view.current !== view.current;
  state.view = view;
  if (bindingChanged || panel) {
    state.selected = new Set(view.current >= 0 ? [view.current] : []);
    state.anchor = view.current;
    renderPanel();
  }
  renderList();
  applyEnabling();
}

// Typing: the core's rule for the field says what a change leaves, or refuses it.
const encoder = new TextEncoder();
const byteLength = (text) => encoder.encode(text).length;

function guardTyping(input) {
  const field = Number(input.dataset.text);
  input.addEventListener('beforeinput', (event) => {
    if (!event.inputType.startsWith('insert') || event.inputType === 'insertCompositionText') {
      return;
    }
    const inserted = event.data ?? (event.dataTransfer ? event.dataTransfer.getData('text/plain') : '');
    const text = input.value;
    const start = input.selectionStart ?? text.length;
    const end = input.selectionEnd ?? start;
    const before = text.slice(0, start);
    const result = state.rules.typed(field, text, byteLength(before), byteLength(text.slice(start, end)), inserted ?? '');
    if (result === null) {
      event.preventDefault();
      return;
    }
    const expected = before + (inserted ?? '') + text.slice(end);
    if (result !== expected) {
      // Cut to what fits: put in what the rule let through.
      event.preventDefault();
      const kept = result.length - (text.length - (end - start));
      input.value = result;
      const caret = start + Math.max(0, kept);
      input.setSelectionRange(caret, caret);
    }
  });
}

// ---- Adding -----------------------------------------------------------------------------------

// A folder's files, with their paths from the folder's own name on; the session picks its ROMs
// and the order.
async function filesOfEntry(entry, prefix, out) {
  if (entry.isFile) {
    const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
    out.push({ file, path: prefix + entry.name });
    return;
  }
  const reader = entry.createReader();
  for (;;) {
    const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
    if (batch.length === 0) {
      break;
    }
    for (const child of batch) {
      await filesOfEntry(child, prefix + entry.name + '/', out);
    }
  }
}

// What an add is given: items, each a file or a folder by its name, with the files it holds.
function fileItem(file) {
  return { name: file.name, files: [{ file, path: file.name }] };
}

async function entryItem(entry) {
  const files = [];
  await filesOfEntry(entry, '', files);
  return { name: entry.name, files };
}

// A folder chosen: every file comes with its path from the folder's name on.
function folderInputItems(fileList) {
  const byFolder = new Map();
  for (const file of fileList) {
    const path = file.webkitRelativePath || file.name;
    const top = path.split('/')[0];
    if (!byFolder.has(top)) {
      byFolder.set(top, { name: top, files: [] });
    }
    byFolder.get(top).files.push({ file, path });
  }
  return [...byFolder.values()];
}

function addItems(items) {
  return items.length > 0 ? runAdd('add', { items }) : undefined;
}

// The core's add (of what the user gave, or of the remembered list), with its progress and Stop.
async function runAdd(op, args) {
  const hadCurrent = state.view.current >= 0;
  $('progress-text').textContent = 'Looking for ROMs';
  $('progress-bar').removeAttribute('value');
  const timer = setTimeout(() => {
    $('progress').hidden = false;
    $('stop').focus();
  }, PROGRESS_DELAY_MS);
  state.core.onProgress = ({ done, total, name }) => {
    $('progress-text').textContent = `Reading ${name} (${done + 1} of ${total})`;
    $('progress-bar').max = total;
    $('progress-bar').value = done;
  };
  let result;
  try {
    result = await state.core.call(op, args);
  } finally {
    clearTimeout(timer);
    const hadFocus = $('progress').contains(document.activeElement);
    $('progress').hidden = true;
    if (hadFocus) {
      $('rom-list').focus();
    }
  }
  show(result.view, { panel: !hadCurrent });
  const lines = [];
  if (result.refusals.length > 0) {
    lines.push((result.refusals.length === 1 ? 'This could not be added:\n' : 'These could not be added:\n') + result.refusals.join('\n'));
  }
  if (result.stopped) {
    lines.push('Stopped: the ROMs read until then were added.');
  }
  say(...lines);
}

function onDrop(event) {
  event.preventDefault();
  $('drop-zone').classList.remove('dragging');
  // The entries must be taken while the event lasts; they are read afterwards, in the order dropped.
  const dropped = [];
  for (const item of event.dataTransfer.items) {
    if (item.kind !== 'file') {
      continue;
    }
    const entry = item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
    const file = entry ? null : item.getAsFile();
    if (entry || file) {
      dropped.push({ entry, file });
    }
  }
  run(async () => {
    const items = [];
    for (const { entry, file } of dropped) {
      items.push(entry ? await entryItem(entry) : fileItem(file));
    }
    await addItems(items);
  });
}

// ---- Selection and the list's keys -----------------------------------------------------------

async function choose(row, { extend = false, toggle = false } = {}) {
  if (row < 0 || row >= rowCount()) {
    return;
  }
  if (extend && state.anchor >= 0) {
    state.selected = new Set();
    const [from, to] = state.anchor <= row ? [state.anchor, row] : [row, state.anchor];
    for (let i = from; i <= to; ++i) {
      state.selected.add(i);
    }
  } else if (toggle) {
    if (state.selected.has(row) && state.selected.size > 1) {
      state.selected.delete(row);
    } else {
      state.selected.add(row);
    }
    state.anchor = row;
  }
  const keep = extend || toggle ? new Set(state.selected) : null;
  if (row !== state.view.current) {
    const result = await state.core.call('select', { row, fields: panelFields() });
    show(result.view, { panel: true });
  }
  if (keep) {
    state.selected = keep;
    state.selected.add(row);
    if (!extend) {
      state.anchor = row;
    }
    renderList();
  }
}

async function removeSelected() {
  if (rowCount() === 0) {
    return;
  }
  const rows = [...state.selected];
  const result = await state.core.call('remove', { rows: rows.length ? rows : [state.view.current] });
  show(result.view, { panel: true });
}

async function moveCurrent(delta) {
  const row = state.view.current;
  if (row < 0) {
    return;
  }
  const result = await state.core.call('move', { row, delta });
  if (result.moved < 0) {
    return;
  }
  // The panel stays bound to the moved row, as it is: neither committed nor filled again.
  state.view = result.view;
  state.selected = new Set([result.moved]);
  state.anchor = result.moved;
  renderList();
}

async function sortRows() {
  if (rowCount() === 0) {
    return;
  }
  const result = await state.core.call('sort', { fields: panelFields() });
  show(result.view, { panel: true });
}

function onListKey(event) {
  const current = state.view.current;
  const last = rowCount() - 1;
  const target = { ArrowUp: current - 1, ArrowDown: current + 1, Home: 0, End: last, PageUp: current - 10, PageDown: current + 10 }[event.key];
  if (target !== undefined && rowCount() > 0) {
    event.preventDefault();
    if (event.altKey && (event.key === 'ArrowUp' || event.key === 'ArrowDown')) {
      run(() => moveCurrent(event.key === 'ArrowUp' ? -1 : 1));
      return;
    }
    const row = Math.max(0, Math.min(last, current < 0 ? 0 : target));
    run(() => choose(row, { extend: event.shiftKey }));
    return;
  }
  if (event.key === ' ' && current >= 0) {
    event.preventDefault();
    run(() => choose(current, { toggle: event.ctrlKey || event.metaKey }));
  } else if ((event.key === 'a' || event.key === 'A') && (event.ctrlKey || event.metaKey)) {
    event.preventDefault();
    state.selected = new Set(state.view.rows.map((_, i) => i));
    renderList();
  } else if (event.key === 'Delete' || event.key === 'Backspace') {
    event.preventDefault();
    run(removeSelected);
  }
}

// ---- The files kept between visits ----------------------------------------------------------

function download(blob, name) {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

async function showStore() {
  const store = state.store;
  const emulator = await store.read(EMULATOR);
  $('forget-emulator').hidden = !emulator;
  $('emulator-note').textContent = emulator
    ? `Emulator image: ${EMULATOR} (${emulator.length} bytes), kept ${store.kind === 'folder' ? 'in the folder ' + store.name : 'in this browser'}.`
    : state.rules.builtInIsPlaceholder()
      ? 'No emulator image is chosen: the image gets a placeholder in its place and will not start on the handheld. Choose your emulator image (Tolvik.bin) once; the page keeps it.'
      : '';
  if (store.kind === 'folder') {
    $('store-note').textContent = `The database (${DATABASE}) and the emulator image (${EMULATOR}) are the files of the folder ${store.name}, read and written there; the desktop program uses the same files.`;
  } else {
    $('store-note').textContent = `The database (${DATABASE}) and the emulator image are kept in this browser's own storage from one visit to the next. Clearing the site's data removes them; export ${DATABASE} to keep a copy.`;
  }
  $('use-browser').hidden = store.kind !== 'folder';
  $('open-folder').hidden = !folderAccessOffered();
}

// Reads the kept files and starts the session on them: the list starts empty.
async function openStore(store) {
  state.store = store;
  const database = await store.read(DATABASE);
  const emulator = await store.read(EMULATOR);
  const result = await state.core.call('open', { files: { [DATABASE]: database, [EMULATOR]: emulator } });
  state.loadedDatabase = database;
  show(result.view, { panel: true });
  await showStore();
  if (result.opened.message) {
    say(result.opened.message);
  }
}

async function switchStore(store) {
  if (rowCount() > 0 && !confirm('The list starts again empty with the other files. Go on?')) {
    return;
  }
  await openStore(store);
}

async function offerRememberedFolder() {
  const handle = await rememberedFolder();
  const button = $('reopen-folder');
  if (!handle) {
    button.hidden = true;
    return;
  }
  if (await mayWrite(handle, false)) {
    await switchStore(new FolderStore(handle));
    button.hidden = true;
    return;
  }
  button.textContent = `Use the folder ${handle.name} again`;
  button.hidden = false;
  button.onclick = () =>
    run(async () => {
      if (await mayWrite(handle, true)) {
        button.hidden = true;
        await switchStore(new FolderStore(handle));
      }
    });
}

// ---- Save... ----------------------------------------------------------------------------------

async function save() {
  if (!state.view.bound) {
    return;
  }
  // The database as it is now: another tab, or the desktop program on the same folder, may have
  // written it since it was read. The core merges this run's games into it.
  const fresh = await state.store.read(DATABASE);
  const changedMeanwhile = !sameBytes(fresh, state.loadedDatabase);
  const remember = $('remember').checked;
  const saved = await state.core.call('save', { fields: panelFields(), database: fresh, remember });
  show(saved.view);
  const result = saved.result;
  if (!result.ok) {
    say(result.message);
    return;
  }
  download(new Blob([saved.image], { type: 'application/octet-stream' }), IMAGE_NAME);
  const lines = [];
  if (result.remembered) {
    // The rows written, with copies of their files: the browser keeps them for the next visit.
    try {
      await putSetting('remembered', result.remembered);
    } catch (error) {
      lines.push(`The list could not be remembered (${error.message}).`);
    }
  }
  let databaseWritten = false;
  if (!result.databaseProblem && saved.database && !sameBytes(saved.database, fresh)) {
    try {
      await state.store.write(DATABASE, saved.database);
      databaseWritten = true;
    } catch (error) {
      lines.push(`${DATABASE} could not be written (${error.message}); it was left as it was, and the games of this run are not in it.`);
    }
  } else if (!result.databaseProblem) {
    databaseWritten = true;
  }
  if (databaseWritten) {
    state.loadedDatabase = saved.database;
  }
  if (result.databaseProblem) {
    lines.push(result.databaseProblem);
  }
  lines.push(...result.skippedReasons);
  const done = lines.length === 0 ? 'Done!' : 'The image was written.';
  if (changedMeanwhile && databaseWritten) {
    lines.push(`${DATABASE} had changed since it was read; the games of this run were merged into it.`);
  }
  if (result.placeholder) {
    lines.push('The image holds the placeholder, not an emulator: it will not start on the handheld.');
  }
  say(done + ` ${IMAGE_NAME}: ${result.games} ${result.games === 1 ? 'game' : 'games'}.`, ...lines);
}

// ---- Extract ----------------------------------------------------------------------------------

const extracted = { files: [], database: null, databaseCrc: 0, image: '' };

function describeGame(game, files) {
  const notes = [`CRC ${game.crc.toString(16).toUpperCase().padStart(8, '0')}`];
  if (game.patched) {
    notes.push('patched: written as the image holds it, and known by this CRC');
  }
  if (!game.readsBack) {
    notes.push('added again, it takes another copier header: a build from it differs');
  }
  if (game.sameGameAs !== null) {
    notes.push(`the same game as ${files[game.sameGameAs].fileName}, with other settings; the database keeps these`);
  }
  return notes.join('; ');
}

async function extractImage(file) {
  say();
  const answer = await state.core.call('extract', { file });
  const result = answer.result;
  extracted.files = answer.files;
  extracted.database = answer.database;
  extracted.databaseCrc = answer.databaseCrc;
  extracted.image = file.name;
  const list = $('extracted');
  list.replaceChildren();
  answer.files.forEach((game, index) => {
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = `Download ${game.fileName}`;
    button.addEventListener('click', () => download(new Blob([game.bytes]), game.fileName));
    const text = document.createElement('span');
    text.textContent = ` ${game.name} (${describeGame(game, answer.files)})`;
    item.append(button, text);
    list.append(item);
  });
  $('download-all').hidden = answer.files.length === 0;
  $('download-records').hidden = !answer.database;
  const lines = [];
  if (result.stop === 'image') {
    lines.push(`${file.name}: ${result.problem}; nothing extracted.`);
  } else if (result.stop === 'file' || result.stop === 'folder') {
    lines.push(`Extract stopped: ${result.cause}.`);
  } else {
    lines.push(`${file.name}: ${answer.files.length} of ${result.gameCount} ${result.gameCount === 1 ? 'game' : 'games'} extracted.`);
  }
  if (result.databaseProblem) {
    lines.push(result.databaseProblem);
  }
  $('extract-note').textContent = lines.join('\n');
}

function downloadAll() {
  const entries = extracted.files.map((game) => ({ name: game.fileName, bytes: game.bytes, crc: game.fileCrc }));
  if (extracted.database) {
    entries.push({ name: DATABASE, bytes: extracted.database, crc: extracted.databaseCrc });
  }
  const base = extracted.image.replace(/\.[^.]*$/, '') || 'games';
  download(zipOf(entries), `${base}.zip`);
}

// ---- Start ------------------------------------------------------------------------------------

function wire() {
  const list = $('rom-list');
  list.addEventListener('keydown', onListKey);
  list.addEventListener('click', (event) => {
    const item = event.target.closest('li[role="option"]');
    if (!item) {
      return;
    }
    list.focus();
    const row = Number(item.dataset.row);
    run(() => choose(row, { extend: event.shiftKey, toggle: event.ctrlKey || event.metaKey }));
  });
  list.addEventListener('focus', () => {
    if (state.view.current < 0 && rowCount() > 0) {
      run(() => choose(0));
    }
  });

  const zone = $('drop-zone');
  zone.addEventListener('dragover', (event) => {
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
    zone.classList.add('dragging');
  });
  zone.addEventListener('dragleave', () => zone.classList.remove('dragging'));
  zone.addEventListener('drop', onDrop);
  // A drop that misses the list must not open the file in the page's place.
  window.addEventListener('dragover', (event) => event.preventDefault());
  window.addEventListener('drop', (event) => event.preventDefault());

  $('add-roms').addEventListener('change', (event) => {
    const items = [...event.target.files].map(fileItem);
    event.target.value = '';
    run(() => addItems(items));
  });
  $('add-folder').addEventListener('change', (event) => {
    const items = folderInputItems(event.target.files);
    event.target.value = '';
    run(() => addItems(items));
  });
  $('remove').addEventListener('click', () => run(removeSelected));
  $('move-up').addEventListener('click', () => run(() => moveCurrent(-1)));
  $('move-down').addEventListener('click', () => run(() => moveCurrent(1)));
  $('sort').addEventListener('click', () => run(sortRows));
  $('save').addEventListener('click', () => run(save));
  $('stop').addEventListener('click', () => state.core.stop());
  $('remember').addEventListener('change', (event) => {
    const checked = event.target.checked;
    run(() => putSetting('savelist', checked));
  });

  for (const input of textInputs()) {
    guardTyping(input);
  }
  const name = textInputs()[0];
  name.addEventListener('blur', () => {
    if (!state.view.bound) {
      return;
    }
    const text = name.value;
    run(async () => {
      const result = await state.core.call('rename', { text });
      state.view = result.view;
      renderList();
    });
  });
  checkInputs()[DIFFERENCE].addEventListener('change', applyEnabling);

  $('choose-emulator').addEventListener('change', (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (!file) {
      return;
    }
    run(async () => {
      const bytes = new Uint8Array(await file.arrayBuffer());
      await state.store.write(EMULATOR, bytes);
      const result = await state.core.call('folderFile', { name: EMULATOR, bytes });
      show(result.view);
      await showStore();
    });
  });
  $('forget-emulator').addEventListener('click', () =>
    run(async () => {
      await state.store.remove(EMULATOR);
      const result = await state.core.call('folderFile', { name: EMULATOR, bytes: null });
      show(result.view);
      await showStore();
    }),
  );

  $('open-folder').addEventListener('click', () =>
    run(async () => {
      let handle;
      try {
        handle = await chooseFolder();
      } catch (error) {
        if (error.name === 'AbortError') {
          return;
        }
        throw error;
      }
      await switchStore(new FolderStore(handle));
    }),
  );
  $('use-browser').addEventListener('click', () =>
    run(async () => {
      await forgetFolder();
      await switchStore(new BrowserStore());
    }),
  );
  $('export-database').addEventListener('click', () =>
    run(async () => {
      const bytes = await state.store.read(DATABASE);
      if (!bytes) {
        say(`There is no ${DATABASE} yet: it is written by the first Save.`);
        return;
      }
      download(new Blob([bytes], { type: 'text/plain' }), DATABASE);
    }),
  );
  $('open-image').addEventListener('change', (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (file) {
      run(() => extractImage(file));
    }
  });
  $('download-all').addEventListener('click', downloadAll);
  $('download-records').addEventListener('click', () => download(new Blob([extracted.database]), DATABASE));
  $('import-database').addEventListener('change', (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (!file) {
      return;
    }
    run(async () => {
      if (rowCount() > 0 && !confirm(`The list starts again empty with the imported ${DATABASE}. Go on?`)) {
        return;
      }
      await state.store.write(DATABASE, new Uint8Array(await file.arrayBuffer()));
      await openStore(state.store);
      say(`${file.name} is now the database ${state.store.kind === 'folder' ? 'of the folder' : 'kept in this browser'}.`);
    });
  });
}

// The list remembered at the last Save, when "Remember list" is set.
async function addRememberedList() {
  const savelist = await getSetting('savelist').catch(() => undefined);
  $('remember').checked = savelist !== false;
  const remembered = await getSetting('remembered').catch(() => null);
  if (savelist !== false && remembered && remembered.rows.length > 0) {
    await runAdd('addRemembered', remembered);
  }
}

async function start() {
  try {
    state.rules = await loadRules();
    state.core = new Core(startWorker());
    wire();
    await openStore(new BrowserStore());
    await offerRememberedFolder();
    await run(addRememberedList);
  } catch (error) {
    say(`The page could not start: ${error.message}`);
  } finally {
    $('builder').setAttribute('aria-busy', 'false');
    document.body.dataset.ready = 'true';
  }
}

start();
