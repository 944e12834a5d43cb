// Where the page keeps the files the desktop program keeps in its folder: quorvane.dat (the game
// database), Tolvik.bin (the emulator image) and the remembered list. Either a folder of the
// user's (the File System Access API, where the browser offers it: the desktop program's own files
// there, read and written in place) or the browser's own storage (IndexedDB), kept from one visit
// to the next.

const DB_NAME = 'tolvik-builder';
const FILES = 'files';
const SETTINGS = 'settings';

let opened = null;

function database() {
  if (!opened) {
    opened = new Promise((resolve, reject) => {
      const request = indexedDB.open(DB_NAME, 1);
      request.onupgradeneeded = () => {
        request.result.createObjectStore(FILES);
        request.result.createObjectStore(SETTINGS);
      };
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  }
  return opened;
}

async function transact(storeName, mode, work) {
  const db = await database();
  return new Promise((resolve, reject) => {
    const transaction = db.transaction(storeName, mode);
    const request = work(transaction.objectStore(storeName));
    // The write counts once the transaction is committed, not when the request succeeds.
    transaction.oncomplete = () => resolve(request.result);
    transaction.onerror = () => reject(transaction.error);
    transaction.onabort = () => reject(transaction.error || new Error('the browser refused to store it'));
  });
}

export function getSetting(key) {
  return transact(SETTINGS, 'readonly', (store) => store.get(key));
}

export function putSetting(key, value) {
  return transact(SETTINGS, 'readwrite', (store) => store.put(value, key));
}

export function deleteSetting(key) {
  return transact(SETTINGS, 'readwrite', (store) => store.delete(key));
}

// The browser's own storage. A write is one transaction: it lands whole or not at all.
export class BrowserStore {
  constructor() {
    this.kind = 'browser';
    this.name = 'this browser';
  }

  async read(name) {
    const value = await transact(FILES, 'readonly', (store) => store.get(name));
    return value ? new Uint8Array(value) : null;
  }

  async write(name, bytes) {
    // Asked once: without it the browser may clear the storage when the disk runs low.
    if (navigator.storage && navigator.storage.persist) {
      navigator.storage.persist().catch(() => {});
    }
    const copy = bytes.slice().buffer;
    await transact(FILES, 'readwrite', (store) => store.put(copy, name));
  }

  async remove(name) {
    await transact(FILES, 'readwrite', (store) => store.delete(name));
  }
}

// A folder of the user's. The browser writes each file to a file of its own beside the target and
// puts it in place when it is closed, so a write that fails leaves the old file as it was.
export class FolderStore {
  constructor(handle) {
    this.kind = 'folder';
    this.handle = handle;
    this.name = handle.name;
  }

  async read(name) {
    try {
      const file = await (await this.handle.getFileHandle(name)).getFile();
      return new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      if (error.name === 'NotFoundError' || error.name === 'TypeMismatchError') {
        return null;
      }
      throw error;
    }
  }

  async write(name, bytes) {
    const fileHandle = await this.handle.getFileHandle(name, { create: true });
    const writable = await fileHandle.createWritable();
    try {
      await writable.write(bytes);
      await writable.close();
    } catch (error) {
      await writable.abort().catch(() => {});
      throw error;
    }
  }

  async remove(name) {
    await this.handle.removeEntry(name).catch((error) => {
      if (error.name !== 'NotFoundError') {
        throw error;
      }
    });
  }
}

export function folderAccessOffered() {
  return typeof self.showDirectoryPicker === 'function';
}

// The folder the user chose, kept for the next visit; the browser asks again for the right to
// write to it then.
export async function chooseFolder() {
  const handle = await self.showDirectoryPicker({ id: 'tolvik-folder', mode: 'readwrite' });
  await putSetting('folder', handle);
  return handle;
}

export async function rememberedFolder() {
  if (!folderAccessOffered()) {
    return null;
  }
  return (await getSetting('folder').catch(() => null)) || null;
}

export async function mayWrite(handle, ask) {
  const options = { mode: 'readwrite' };
  if ((await handle.queryPermission(options)) === 'granted') {
    return true;
  }
  return ask && (await handle.requestPermission(options)) === 'granted';
}

export function forgetFolder() {
  return deleteSetting('folder');
}

export function sameBytes(a, b) {
  if (!a || !b) {
    return !a && !b;
  }
  if (a.length !== b.length) {
    return false;
  }
  for (let i = 0; i < a.length; ++i) {
    if (a[i] !== b[i]) {
      return false;
    }
  }
  return true;
}
