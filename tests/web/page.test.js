// The page in Debian's Chromium, headless, as a user drives it: files chosen and dropped, the
// panel edited, Save, and the download held against tolvik-cli build of the same files. Every
// request the page makes is recorded, and none may leave its own files.
//   TOLVIK_SITE=build/web/site TOLVIK_SINGLE_FILE=build/web/tolvik-builder.html
//   TOLVIK_CLI=path/to/tolvik-cli node --test tests/web/page.test.js

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';

import {
  addRoms,
  cliBuild,
  cliExtract,
  crc32,
  dropPaths,
  exportDatabase,
  makeRom,
  makeZip,
  messages,
  openBrowser,
  openPage,
  readStoredZip,
  rowTexts,
  saveImage,
  serveSite,
  SINGLE_FILE,
  tempFolder,
  waitIdle,
  writeFiles,
} from './support.js';

let site;
before(async () => {
  site = await serveSite();
});
after(async () => {
  await site.close();
});

// Only the page's own files, and what the page makes itself.
function assertOwnRequests(requests, origin) {
  const elsewhere = requests.filter((url) => !url.startsWith(origin + '/') && !url.startsWith('blob:') && !url.startsWith('data:'));
  assert.deepEqual(elsewhere, [], 'requests that leave the page');
}

// `body` on a page of a fresh browser profile (or `profile`'s), which is closed afterwards.
async function onPage(url, body, { profile } = {}) {
  const browser = await openBrowser({ profile });
  try {
    await body(await openPage(browser, url), browser);
  } finally {
    await browser.context.close();
  }
}

function romFolder() {
  const folder = tempFolder('tolvik-roms-');
  const files = {
    'alpha.smc': makeRom({ seed: 1 }),
    'beta.sfc': makeRom({ seed: 2, mode21: true, size: 0x10000 * 2 }),
    'gamma.smc': makeRom({ seed: 3, copierHeader: true }),
  };
  files['set.zip'] = makeZip([
    { name: 'delta.smc', data: makeRom({ seed: 4 }) },
    { name: 'readme.txt', data: Buffer.from('not a ROM') },
    { name: 'sub/epsilon.sfc', data: makeRom({ seed: 5 }), deflate: false },
  ]);
  writeFiles(folder, files);
  return folder;
}

describe('the page', () => {
  test('ROMs and a zip chosen, then Save, with the network gone: the download is the image tolvik-cli builds of them', async () => {
    await onPage(site.origin + '/', async (page, browser) => {
      // Once loaded, the page needs nothing more from anywhere.
      await browser.context.setOffline(true);
      const folder = romFolder();
      const roms = ['alpha.smc', 'set.zip', 'beta.sfc', 'gamma.smc'].map((name) => path.join(folder, name));
      await addRoms(page, roms);
      assert.deepEqual(await rowTexts(page), ['  alpha', '  delta', '  epsilon', '  beta', '  gamma']);
      const saved = await saveImage(page);
      assert.equal(saved.name, 'Tolvik.ds.gba');
      const cli = cliBuild(roms);
      assert.ok(saved.bytes.equals(cli.image), 'the page\'s image and tolvik-cli\'s differ');
      assert.match(await messages(page), /Done!/);
      assert.ok((await exportDatabase(page)).equals(cli.database), 'the databases differ');
      assertOwnRequests(browser.requests, site.origin);
      assert.deepEqual(browser.errors, []);
    });
  });

  test('a folder and a zip dropped on the list: their ROMs in order, and the image tolvik-cli builds of them', async () => {
    await onPage(site.origin + '/', async (page, browser) => {
      const folder = tempFolder('tolvik-roms-');
      writeFiles(folder, {
        'dropped/b.smc': makeRom({ seed: 11 }),
        'dropped/a.smc': makeRom({ seed: 12 }),
        'dropped/sub/c.smc': makeRom({ seed: 13, mode21: true, size: 0x20000 }),
        'dropped/notes.txt': Buffer.from('not a ROM'),
        'more.zip': makeZip([{ name: 'd.smc', data: makeRom({ seed: 14 }) }]),
      });
      await dropPaths(browser, page, [path.join(folder, 'dropped'), path.join(folder, 'more.zip')]);
      assert.deepEqual(await rowTexts(page), ['  a', '  b', '  c', '  d']);
      assert.match(await messages(page), /dropped\/notes\.txt: not a SNES ROM or zip archive by its name/);
      const saved = await saveImage(page);
      // tolvik-cli given the same folder and zip walks them the same way.
      assert.ok(saved.bytes.equals(cliBuild([path.join(folder, 'dropped'), path.join(folder, 'more.zip')]).image));
    });
  });

  test('the panel edited as the window takes it: the image is the one tolvik-cli builds with the database it left', async () => {
    await onPage(site.origin + '/', async (page, browser) => {
      const folder = romFolder();
      const roms = ['alpha.smc', 'beta.sfc', 'gamma.smc'].map((name) => path.join(folder, name));
      await addRoms(page, roms);
      // Row 0 is bound: its fields typed in, as the window reads them back.
      await page.fill('#f-name', 'Edited | Name');
      assert.equal(await page.inputValue('#f-name'), 'alpha', 'a paste with a | is refused whole');
      await page.fill('#f-name', '');
      await page.locator('#f-name').pressSequentially('Edited | Name');
      assert.equal(await page.inputValue('#f-name'), 'Edited  Name', 'a | would split the database line');
      await page.fill('#f-scale', '');
      await page.locator('#f-scale').pressSequentially('-15x0');
      assert.equal(await page.inputValue('#f-scale'), '150', 'Scale takes digits only');
      await page.fill('#f-offset', '-3');
      await page.fill('#f-address', '0x7e0100');
      await page.check('#c-difference');
      assert.equal(await page.isEnabled('#f-address2'), true, 'the second address follows Difference');
      await page.fill('#f-address2', '0x7e0200');
      await page.check('#c-mode21');
      await page.fill('#f-more', '0x12');
      await page.fill('#f-even-more', '0xdeadbeef');
      assert.equal(await page.isEnabled('#c-pal'), false, 'PAL is only shown');
      // Another row chosen: the panel is committed into row 0 first.
      await page.click('#row-2');
      await waitIdle(page);
      assert.equal(await page.inputValue('#f-name'), 'gamma');
      await page.fill('#f-name', 'Third');
      await page.click('#row-0');
      await waitIdle(page);
      assert.deepEqual(await page.$$eval('[data-text]', (inputs) => Object.fromEntries(inputs.map((input) => [input.id, input.value]))), {
        'f-name': 'Edited  Name',
        'f-address': '0x7e0100',
        'f-address2': '0x7e0200',
        'f-scale': '150',
        'f-offset': '-3',
        'f-even-more': '0xdeadbeef',
        'f-more': '0x0012',
      });
      assert.deepEqual(await rowTexts(page), ['  Edited  Name', '  beta', '  Third']);
      const saved = await saveImage(page);
      const database = await exportDatabase(page);
      assert.match(database.toString(), /\|Edited  Name\|/);
      assert.ok(saved.bytes.equals(cliBuild(roms, { database }).image));
    });
  });

  test('a damaged zip is named in a message and left out; the rest is added', async () => {
    await onPage(site.origin + '/', async (page, browser) => {
      const folder = tempFolder('tolvik-roms-');
      const rom = makeRom({ seed: 21 });
      const [good, bad] = writeFiles(folder, {
        'good.smc': makeRom({ seed: 22 }),
        'broken.zip': makeZip([{ name: 'inside.smc', data: rom, crc: 0x12345678 }]),
      });
      await addRoms(page, [bad, good]);
      assert.deepEqual(await rowTexts(page), ['  good']);
      const said = await messages(page);
      assert.match(said, /could not be added/);
      assert.match(said, /broken\.zip/);
      assert.doesNotMatch(said, /\/in\//, 'the page\'s own mount points are not the user\'s business');
    });
  });

  test('32 MB: the total says TOO BIG! and Save refuses, downloading nothing', async () => {
    await onPage(site.origin + '/', async (page, browser) => {
      const folder = tempFolder('tolvik-roms-');
      const [small, big] = writeFiles(folder, {
        'small.smc': makeRom({ seed: 31 }),
        'big.smc': Buffer.alloc(32 * 1024 * 1024 - 377000 - 68 - 0x20000 - 68),
      });
      await addRoms(page, [small]);
      assert.notEqual(await page.textContent('#total'), 'TOO BIG!');
      await addRoms(page, [big]);
      assert.equal(await page.textContent('#total'), 'TOO BIG!');
      let downloaded = false;
      page.on('download', () => {
        downloaded = true;
      });
      await page.click('#save');
      await waitIdle(page);
      assert.match(await messages(page), /32MB size limit exceeded\./);
      // The last row removed: below the limit again, and the image is built.
      await page.click('#row-1');
      await page.click('#remove');
      await waitIdle(page);
      assert.notEqual(await page.textContent('#total'), 'TOO BIG!');
      assert.equal(downloaded, false);
      const saved = await saveImage(page);
      assert.ok(saved.bytes.equals(cliBuild([small]).image));
    });
  });

  test('a game the database gives a patch shows the * and builds as tolvik-cli builds it with that database', async () => {
    await onPage(site.origin + '/', async (page, browser) => {
      const folder = tempFolder('tolvik-roms-');
      const rom = makeRom({ seed: 41 });
      const [romPath, other] = writeFiles(folder, { 'patched.smc': rom, 'plain.smc': makeRom({ seed: 42 }) });
      const crc = crc32(rom).toString(16).toUpperCase().padStart(8, '0');
      const database = Buffer.from(`${crc}|Patched Game|0|0|0|0|0|0|10=ABCD\r\n`);
      const [databasePath] = writeFiles(folder, { 'quorvane.dat': database });
      await page.setInputFiles('#import-database', databasePath);
      await waitIdle(page);
      await addRoms(page, [romPath, other]);
      assert.deepEqual(await rowTexts(page), ['* Patched Game', '  plain']);
      const saved = await saveImage(page);
      assert.ok(saved.bytes.equals(cliBuild([romPath, other], { database }).image));
    });
  });

  test('the database is kept in the browser from one visit to the next', async () => {
    const profile = tempFolder('tolvik-profile-');
    const folder = tempFolder('tolvik-roms-');
    const [rom] = writeFiles(folder, { 'kept.smc': makeRom({ seed: 51 }) });
    await onPage(
      site.origin + '/',
      async (page) => {
        // The database alone: the list is not remembered.
        await page.uncheck('#remember');
        await addRoms(page, [rom]);
        await page.fill('#f-name', 'Named Last Time');
        await saveImage(page);
      },
      { profile },
    );
    await onPage(
      site.origin + '/',
      async (page, browser) => {
        await addRoms(page, [rom]);
        assert.deepEqual(await rowTexts(page), ['  Named Last Time']);
        assertOwnRequests(browser.requests, site.origin);
      },
      { profile },
    );
  });

  test('with Remember list, the rows written come back at the next visit, zip members included', async () => {
    const profile = tempFolder('tolvik-profile-');
    const folder = romFolder();
    const roms = ['gamma.smc', 'set.zip', 'alpha.smc'].map((name) => path.join(folder, name));
    let first;
    await onPage(
      site.origin + '/',
      async (page) => {
        assert.equal(await page.isChecked('#remember'), true, 'on by default, as in the window');
        await addRoms(page, roms);
        // A row removed is not remembered.
        await page.click('#row-1');
        await page.click('#remove');
        await waitIdle(page);
        first = await saveImage(page);
      },
      { profile },
    );
    await onPage(
      site.origin + '/',
      async (page) => {
        await waitIdle(page);
        assert.deepEqual(await rowTexts(page), ['  gamma', '  epsilon', '  alpha']);
        assert.ok((await saveImage(page)).bytes.equals(first.bytes));
        await page.uncheck('#remember');
        await waitIdle(page);
      },
      { profile },
    );
    await onPage(
      site.origin + '/',
      async (page) => {
        await waitIdle(page);
        assert.deepEqual(await rowTexts(page), [], 'Remember list cleared: the list starts empty');
      },
      { profile },
    );
  });

  test('the single file opened from disk works alone: Save gives tolvik-cli\'s image', async () => {
    const url = pathToFileURL(SINGLE_FILE).href;
    await onPage(url, async (page, browser) => {
      const folder = romFolder();
      const roms = ['set.zip', 'gamma.smc'].map((name) => path.join(folder, name));
      await addRoms(page, roms);
      const saved = await saveImage(page);
      assert.ok(saved.bytes.equals(cliBuild(roms).image));
      const elsewhere = browser.requests.filter((u) => u !== url && !u.startsWith('blob:') && !u.startsWith('data:'));
      assert.deepEqual(elsewhere, []);
      assert.deepEqual(browser.errors, []);
    });
  });

  test('Extract: an image\'s games listed, one downloaded and all as one zip, as tolvik-cli extract writes them', async () => {
    await onPage(site.origin + '/', async (page) => {
      const folder = romFolder();
      const image = cliBuild(['alpha.smc', 'set.zip', 'gamma.smc'].map((name) => path.join(folder, name))).image;
      const [imagePath] = writeFiles(folder, { 'mine.gba': image });
      await page.setInputFiles('#open-image', imagePath);
      await waitIdle(page);
      const expected = cliExtract(image);
      assert.match(await page.textContent('#extract-note'), /4 of 4 games extracted/);
      const [one] = await Promise.all([page.waitForEvent('download'), page.click('#extracted li:nth-child(2) button')]);
      const oneFile = path.join(tempFolder('tolvik-download-'), one.suggestedFilename());
      await one.saveAs(oneFile);
      assert.ok(fs.readFileSync(oneFile).equals(expected[one.suggestedFilename()]));
      const [all] = await Promise.all([page.waitForEvent('download'), page.click('#download-all')]);
      assert.equal(all.suggestedFilename(), 'mine.zip');
      const zipFile = path.join(tempFolder('tolvik-download-'), 'mine.zip');
      await all.saveAs(zipFile);
      const members = readStoredZip(fs.readFileSync(zipFile));
      assert.deepEqual(Object.keys(members).sort(), Object.keys(expected).sort());
      for (const [name, bytes] of Object.entries(expected)) {
        assert.ok(members[name].equals(bytes), name);
      }
    });
  });

  test('a long add shows its progress and stops when asked, keeping what it had added', async () => {
    await onPage(site.origin + '/', async (page) => {
      const folder = tempFolder('tolvik-roms-');
      const names = {};
      for (let i = 0; i < 5000; ++i) {
        names[`many${String(i).padStart(4, '0')}.smc`] = makeRom({ size: 1024, seed: i + 1 });
      }
      const paths = writeFiles(folder, names);
      await page.setInputFiles('#add-roms', paths);
      await page.waitForSelector('#progress:not([hidden])', { timeout: 20000 });
      assert.match(await page.textContent('#progress-text'), /Looking for ROMs|Reading many\d+\.smc \(\d+ of 5000\)/);
      // Once it is reading, so that something is there to keep.
      await page.waitForFunction(() => Number((/\((\d+) of 5000\)/.exec(document.getElementById('progress-text').textContent) || [0, 0])[1]) > 1);
      await page.click('#stop');
      await waitIdle(page);
      const rows = (await rowTexts(page)).length;
      assert.ok(rows > 0 && rows < 5000, `${rows} rows`);
      assert.match(await messages(page), /Stopped/);
      assert.equal(await page.isHidden('#progress'), true);
    });
  });

  test('with the keyboard alone: every control on the way has a name, and the list is run by its keys', async () => {
    await onPage(site.origin + '/', async (page) => {
      const folder = romFolder();
      await addRoms(page, ['alpha.smc', 'beta.sfc', 'gamma.smc'].map((name) => path.join(folder, name)));
      const cdp = await page.context().newCDPSession(page);
      const { nodes } = await cdp.send('Accessibility.getFullAXTree');
      const unnamed = nodes.filter(
        (node) => !node.ignored && (node.properties || []).some((p) => p.name === 'focusable' && p.value.value) && !(node.name && node.name.value.trim()),
      );
      assert.deepEqual(unnamed.map((node) => node.role.value), [], 'focusable controls without a name');
      // Tab from the start reaches the list, the panel and Save, in the page's order.
      const reached = [];
      for (let i = 0; i < 40; ++i) {
        await page.keyboard.press('Tab');
        reached.push(await page.evaluate(() => document.activeElement.id));
      }
      for (const id of ['add-roms', 'rom-list', 'remove', 'f-name', 'c-mode21', 'f-even-more', 'save', 'choose-emulator', 'export-database', 'open-image']) {
        assert.ok(reached.includes(id), `Tab never reaches #${id}`);
      }
      await page.focus('#rom-list');
      await page.keyboard.press('ArrowDown');
      await waitIdle(page);
      assert.equal(await page.inputValue('#f-name'), 'beta');
      await page.keyboard.press('Alt+ArrowDown');
      await waitIdle(page);
      assert.deepEqual(await rowTexts(page), ['  alpha', '  gamma', '  beta']);
      await page.keyboard.press('Shift+ArrowUp');
      await waitIdle(page);
      await page.keyboard.press('Delete');
      await waitIdle(page);
      assert.deepEqual(await rowTexts(page), ['  alpha'], 'the two rows selected went together');
    });
  });

  test('on a screen 320 CSS pixels wide, and at 200 % zoom, nothing scrolls sideways and no text is cut', async () => {
    for (const viewport of [
      { width: 320, height: 640 },
      { width: 640, height: 450 },
    ]) {
      const browser = await openBrowser({ viewport });
      try {
        const page = await openPage(browser, site.origin + '/');
        const folder = romFolder();
        const [broken] = writeFiles(folder, { 'a-rather-long-name-of-a-broken-archive.zip': makeZip([{ name: 'x.smc', data: makeRom(), crc: 1 }]) });
        await addRoms(page, [...['alpha.smc', 'set.zip'].map((name) => path.join(folder, name)), broken]);
        assert.match(await messages(page), /could not be added/);
        const overflow = await page.evaluate(() => {
          const wide = document.documentElement.scrollWidth - window.innerWidth;
          const cut = [...document.querySelectorAll('label, button, p, li, span, h1, h2, legend, output')]
            .filter((element) => element.offsetParent !== null && !element.classList.contains('visually-hidden') && element.scrollWidth > element.clientWidth + 1 && getComputedStyle(element).display !== 'inline')
            .map((element) => element.id || element.textContent.slice(0, 30));
          return { wide, cut };
        });
        assert.ok(overflow.wide <= 0, `${viewport.width} px: the page is ${overflow.wide} px wider than the screen`);
        assert.deepEqual(overflow.cut, [], `${viewport.width} px: text cut`);
      } finally {
        await browser.context.close();
      }
    }
  });

  test('a folder\'s quorvane.dat changed by another program meanwhile: Save merges into it and says so', async () => {
    await onPage(site.origin + '/', async (page) => {
      const folder = tempFolder('tolvik-roms-');
      const [mine] = writeFiles(folder, { 'mine.smc': makeRom({ seed: 61 }) });
      const theirs = Buffer.from('0BADF00D|Their Game|0|0|0|0|0|0\r\n');
      // The browser's private folder stands in for one the user opens: the same kind of handle.
      await page.evaluate(async () => {
        const root = await navigator.storage.getDirectory();
        const file = await (await root.getFileHandle('quorvane.dat', { create: true })).createWritable();
        await file.write('00000001|Kept Before|0|0|0|0|0|0\r\n');
        await file.close();
        await window.tolvikUseFolder(root);
      });
      await waitIdle(page);
      assert.match(await page.textContent('#store-note'), /files of the folder/);
      await addRoms(page, [mine]);
      await page.evaluate(async (text) => {
        const root = await navigator.storage.getDirectory();
        const file = await (await root.getFileHandle('quorvane.dat')).createWritable({ keepExistingData: true });
        await file.seek((await (await root.getFileHandle('quorvane.dat')).getFile()).size);
        await file.write(text);
        await file.close();
      }, theirs.toString());
      await saveImage(page);
      assert.match(await messages(page), /had changed since it was read; the games of this run were merged into it/);
      const written = await page.evaluate(async () => {
        const root = await navigator.storage.getDirectory();
        return (await (await root.getFileHandle('quorvane.dat')).getFile()).text();
      });
      for (const name of ['Kept Before', 'Their Game', 'mine']) {
        assert.match(written, new RegExp(`\\|${name}\\|`), name);
      }
    });
  });
});
