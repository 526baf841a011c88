// The page around Kavrin's canvas: it puts the font, the stored list and a replay's files in
// the program's file system, starts the program, takes dropped and picked files, keeps the
// list in the browser's storage, and offers the list and the exports for download.
//
//   index.html                      the program, in the browser's language
//   index.html?lang=ja|en           in that language
//   index.html?replay=PATH[&follow] a replay script (PATH relative to the page) run without a
//                                   mouse; the console gets each state dump as one line, each
//                                   shot as "shot NAME BASE64-PNG", and "replay-exit CODE"
'use strict';
(function () {
  const params = new URLSearchParams(location.search);
  const replay = params.get('replay');
  const named = params.get('lang');
  // What the running program answers: text it gives (a C string) or parsed (JSON).
  const ask = (name, types = [], values = []) => Module.UTF8ToString(Module.ccall(name, 'number', types, values));
  const askJson = (name, types, values) => JSON.parse(ask(name, types, values));

  // The working folder: the list lives there, under the program's name for it, and is kept in
  // the browser's storage.
  const home = '/kavrin';
  let listName = null;
  let listPath = null;
  const dropFolder = '/dropped';

  const allTexts = {
    ja: {
      open: '画像を開く…', downloadList: 'リストを保存', takeList: 'リストを読み込む…',
      note: 'シートの画像をキャンバスにドロップしてください。再生中に新しい版をドロップすると、置き換え画面と同じように差し替わります(ブラウザではファイルの変更を追えません)。',
      notImage: (name, extensions) => `${name}: Kavrin が読み込む画像ファイルではありません(${extensions}、100 バイト未満の名前)`,
      unreadable: (name) => `${name}: 読み込めませんでした`,
      listDamaged: (name) => `${name}: 壊れているか、Kavrin のリストではありません。保存されているリストはそのままです。`,
      listTaken: (name) => `${name} を保存リストとして使います`,
      noList: 'まだ保存されたセットアップはありません',
      earlierListDamaged: '以前の版のページが保存したリストは壊れているか Kavrin のリストではないため、使いません。以前の版のために、そのまま残してあります。',
      storageRefused: 'このブラウザは保存を許可していません(プライベートウィンドウなど): セットアップはページを閉じるまで残ります。',
      storageFull: '保存領域がいっぱいです: 最後の保存はブラウザに残っていません。',
      saveNotStored: '保存されたリストが壊れているため、最後の保存はブラウザに残っていません。',
      noLocks: 'このブラウザには Web Locks がありません: 二つのタブで同時に保存すると、片方が失われることがあります。',
      noOffline: 'このブラウザはページを保存できません: 開くたびにネットワークが必要です。',
      ended: 'Kavrin は終了しました。再読み込みで再開します。',
      failed: 'Kavrin をこのページで開始できませんでした: ',
      exportFailed: (what) => `書き出せませんでした: ${what}`,
    },
    en: {
      open: 'Open image…', downloadList: 'Download list', takeList: 'Use a list file…',
      note: 'Drop a sheet image on the canvas. Dropping a newer version while it plays replaces it, as the replacement screen does (a page cannot follow a file for changes).',
      notImage: (name, extensions) => `${name}: not an image file Kavrin takes (${extensions}, a name under 100 bytes)`,
      unreadable: (name) => `${name}: could not be read`,
      listDamaged: (name) => `${name}: damaged or not a Kavrin list; the stored list is kept.`,
      listTaken: (name) => `${name} is now the saved-setup list`,
      noList: 'No setup has been saved yet',
      earlierListDamaged: 'The list an earlier version of this page kept is damaged or not a Kavrin list, and is not used; it is left as it was for that version.',
      storageRefused: 'This browser refuses storage (a private window?): setups last until the page is closed.',
      storageFull: 'The browser\'s storage is full: the last save is not kept in it.',
      saveNotStored: 'The stored list is damaged: the last save is not kept in the browser.',
      noLocks: 'This browser has no Web Locks: two tabs saving at the same moment may lose one of the saves.',
      noOffline: 'This browser cannot keep the page: every visit needs the network.',
      ended: 'Kavrin has ended. Reload the page to start again.',
      failed: 'Kavrin could not start in this page: ',
      exportFailed: (what) => `Could not export: ${what}`,
    },
  };
  // As on the desktop: a named language, else Japanese for a replay; otherwise the program's
  // language for the browser's, which it says once it runs.
  let lang = named === 'ja' || named === 'en' ? named : replay !== null ? 'ja' : null;
  let texts = lang && allTexts[lang];
  function chooseLanguage() {
    if (!lang) lang = ask('kavrinLanguageFor', ['string'], [navigator.language || '']);
    texts = allTexts[lang];
    window.kavrinLanguage = lang;
  }
  // Before the program has said its language the page says it could not start in both.
  const sayFailed = (what) => say((texts ? [texts] : [allTexts.ja, allTexts.en]).map((t) => t.failed + what).join('\n'));

  const canvas = document.getElementById('canvas');
  const message = document.getElementById('message');
  const say = (text) => { message.textContent = text; };

  // --- the canvas on the screen, by whole multiples of device pixels --------------------------
  // Each of the 640 x 480 pixels is a block of scale x scale pixels of the display, whatever the
  // display's scale (125 %, 150 %...): the largest whole multiple that fits (else 1), and of those
  // the largest whose size the page lays out exactly (in 1/64 of a CSS pixel), with its corner on
  // a whole device pixel; the browser scales it without smoothing.
  const layoutUnits = 64;
  const laidOutExactly = (length) => Math.abs(length * layoutUnits - Math.round(length * layoutUnits)) < 1e-6;
  let placedRatio = 0;
  function placeCanvas() {
    const ratio = window.devicePixelRatio || 1;
    placedRatio = ratio;
    const room = (canvas.parentElement.clientWidth - 16) * ratio;
    const height = (window.innerHeight - 110) * ratio;
    const fits = Math.max(1, Math.min(Math.floor(room / 640), Math.floor(height / 480)));
    let scale = fits;
    for (let k = fits; k >= 1; --k) {
      if (laidOutExactly(640 * k / ratio) && laidOutExactly(480 * k / ratio)) {
        scale = k;
        break;
      }
    }
    canvas.style.width = 640 * scale / ratio + 'px';
    canvas.style.height = 480 * scale / ratio + 'px';
    canvas.style.transform = '';
    const at = canvas.getBoundingClientRect();
    const dx = (Math.round(at.left * ratio) - at.left * ratio) / ratio;
    const dy = (Math.round(at.top * ratio) - at.top * ratio) / ratio;
    canvas.style.transform = `translate(${dx}px, ${dy}px)`;
  }
  window.addEventListener('resize', placeCanvas);
  // A change of the display's scale alone (another screen) may come without a resize.
  setInterval(() => {
    if (window.devicePixelRatio !== placedRatio) placeCanvas();
  }, 250);
  placeCanvas();
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  // Keys go to the program while the canvas has the focus; a click on it gives it back. When the
  // focus goes elsewhere, keys and buttons held are let go there: the program counts them released.
  let programRuns = false;
  canvas.addEventListener('mousedown', () => canvas.focus());
  canvas.addEventListener('blur', () => {
    if (programRuns) Module.ccall('kavrinFocusLost', null, [], []);
  });

  // --- the stored list ---------------------------------------------------------------------------
  // The list is kept in the browser's storage (IndexedDB), one for the page's origin, shared by all
  // its tabs. Each save made in this tab, by a click or by a replay, is added to the list as
  // stored, read afresh under the browser's lock for the list (Web Locks), as the desktop's save
  // adds its entry under its lock file; then every open tab takes the list as stored.
  const storeName = 'files';
  const listKey = 'list';
  const savedPath = '/saved-list.txt';  // this tab's save, while it is added to the stored list
  const channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel('kavrin-list') : null;
  let database = null;  // null: the browser refuses storage
  let storing = Promise.resolve();

  const answer = (request) => new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
  function openStorage() {
    const opening = indexedDB.open('kavrin', 1);
    opening.onupgradeneeded = () => opening.result.createObjectStore(storeName);
    return answer(opening);
  }
  async function readStored() {
    const bytes = await answer(database.transaction(storeName, 'readonly').objectStore(storeName).get(listKey));
    return bytes instanceof Uint8Array ? bytes : null;
  }
  // The list's bytes as the stored list; null: no list.
  function writeStored(bytes) {
    const writing = database.transaction(storeName, 'readwrite');
    if (bytes) {
      writing.objectStore(storeName).put(bytes, listKey);
    } else {
      writing.objectStore(storeName).delete(listKey);
    }
    return new Promise((resolve, reject) => {
      writing.oncomplete = resolve;
      writing.onerror = writing.onabort = () => reject(writing.error);
    });
  }
  // Without Web Locks (said under the canvas) a save is stored without waiting for other tabs.
  const underListLock = (work) => (navigator.locks ? navigator.locks.request('kavrin-list', work) : work());
  // Storage work runs one piece at a time, in the order asked; a failure is said under the canvas.
  function queueStorage(work) {
    storing = storing.then(() => (database ? work() : undefined)).catch((error) => {
      say(/quota/i.test(String(error && (error.name || error.message))) ? texts.storageFull : texts.storageRefused);
    });
    return storing;
  }

  // The list in the working folder, and its stamp when it was last stored or taken from storage.
  let listStamp = 'none';
  function localStamp() {
    try {
      const s = FS.stat(listPath);
      return s.ino + ':' + s.size + ':' + s.mtime.getTime();
    } catch (error) {
      return 'none';
    }
  }
  function readLocal() {
    try {
      return FS.readFile(listPath);
    } catch (error) {
      return null;
    }
  }
  function putLocal(bytes) {
    if (bytes) {
      FS.writeFile(listPath, bytes);
    } else if (localStamp() !== 'none') {
      FS.unlink(listPath);
    }
    listStamp = localStamp();
  }
  const announce = () => channel && channel.postMessage('stored');

  // A file the program has saved. A save of the list is added to the list as stored, in turn:
  // the list as this save left it is kept until then (a replay runs in one go, and its saves are
  // stored once it ends). The page's own adding of a save is not another save.
  let adding = false;
  function storeSave(path) {
    if (adding || path !== listName) return;
    const saved = readLocal();
    if (!saved) return;
    queueStorage(() => underListLock(async () => {
      const stored = await readStored();
      FS.writeFile(savedPath, saved);
      putLocal(stored);
      adding = true;
      const added = Module.ccall('kavrinAddSavedEntry', 'number', ['string'], [savedPath]);
      adding = false;
      FS.unlink(savedPath);
      listStamp = localStamp();
      if (added !== 0) {
        say(texts.saveNotStored);
        return;
      }
      await writeStored(readLocal());
      announce();
    }));
  }
  // The list as it is in the working folder becomes the stored one (a list taken).
  function storeAsIs() {
    const bytes = readLocal();
    listStamp = localStamp();
    return queueStorage(() => underListLock(async () => {
      await writeStored(bytes);
      announce();
    }));
  }
  // The list as stored, in place of this tab's copy, unless a save of this tab's waits to be stored.
  function refreshList() {
    return queueStorage(async () => {
      const stored = await readStored();
      if (localStamp() === listStamp) putLocal(stored);
    });
  }
  // --- the list an earlier version of the page kept -----------------------------------------------
  // Earlier versions kept the working folder in emscripten's IDBFS: a database named after the
  // folder, each file under its full path in the store FILE_DATA, its bytes as `contents`. Where
  // the page's own storage holds no list, that list is offered to the program as a list file the
  // user gives, and stored only when the program takes it. The earlier database stays as it is,
  // so that the earlier version still finds its list.
  const earlierStoreName = 'FILE_DATA';
  // The earlier database, or null where there is none: an open that would create it is abandoned
  // and the empty database it leaves removed.
  function openEarlier() {
    return new Promise((resolve, reject) => {
      const opening = indexedDB.open(home);
      let absent = false;
      opening.onupgradeneeded = () => {
        absent = true;
        opening.transaction.abort();
      };
      opening.onsuccess = () => resolve(opening.result);
      opening.onerror = () => {
        if (!absent) {
          reject(opening.error);
          return;
        }
        const removing = indexedDB.deleteDatabase(home);
        removing.onsuccess = removing.onerror = removing.onblocked = () => resolve(null);
      };
    });
  }
  // The earlier version's list: its bytes, undefined where it kept none, null where what it kept
  // under the list's name holds no bytes.
  async function readEarlier() {
    const earlier = await openEarlier();
    if (!earlier) return undefined;
    try {
      if (!earlier.objectStoreNames.contains(earlierStoreName)) return undefined;
      const file = await answer(earlier.transaction(earlierStoreName, 'readonly').objectStore(earlierStoreName).get(listPath));
      if (file === undefined) return undefined;
      return file && file.contents instanceof Uint8Array ? file.contents : null;
    } finally {
      earlier.close();
    }
  }
  // Once the program runs (it checks the list, and its load screen shows the list taken); not
  // over a list another tab stored or a save of this tab's. An earlier database that cannot be
  // read is as none.
  function takeEarlierList() {
    return queueStorage(() => underListLock(async () => {
      if (localStamp() !== 'none' || (await readStored())) return;
      const bytes = await readEarlier().catch(() => undefined);
      if (bytes === undefined || localStamp() !== 'none') return;
      if (!bytes || !offerList(bytes)) {
        say(texts.earlierListDamaged);
        return;
      }
      listStamp = localStamp();
      await writeStored(readLocal());
      announce();
    }));
  }

  async function restore() {
    try {
      database = await openStorage();
      putLocal(await readStored());
    } catch (error) {
      database = null;
      say(texts.storageRefused);
    }
  }

  // --- files into the program's file system ----------------------------------------------------
  async function fetchBytes(url) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(url + ': ' + response.status);
    return new Uint8Array(await response.arrayBuffer());
  }

  // A file the user gave: its bytes, or null, said on the page, when it cannot be read.
  async function readFile(file) {
    try {
      return new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      say(texts.unreadable(file.name));
      return null;
    }
  }

  // --- dropped and picked images ---------------------------------------------------------------
  async function takeImage(file) {
    if (Module.ccall('kavrinTakesName', 'number', ['string'], [file.name]) !== 1) {
      say(texts.notImage(file.name, ask('kavrinImageExtensions')));
      return;
    }
    const bytes = await readFile(file);
    if (!bytes) return;
    const path = dropFolder + '/' + file.name.replace(/\//g, '_');
    FS.writeFile(path, bytes);
    say('');
    // On the playing animation a drop is a newer version of the sheet: the replacement screen
    // takes it.
    Module.ccall('kavrinOpenReplacement', 'number', [], []);
    Module.ccall('kavrinDropFile', null, ['string'], [path]);
    canvas.focus();
  }
  function takeDrop(event) {
    event.preventDefault();
    canvas.classList.remove('dragging');
    const files = Array.from((event.dataTransfer && event.dataTransfer.files) || []);
    // One sheet at a time, as the window takes the newest of several.
    if (files.length > 0) takeImage(files[files.length - 1]);
  }

  // --- the list: download and take --------------------------------------------------------------
  function download(name, bytes, type) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }
  function downloadList() {
    let bytes;
    try {
      bytes = FS.readFile(listPath);
    } catch (error) {
      say(texts.noList);
      return;
    }
    download(listName, bytes, 'text/plain');
  }
  // The program takes a list offered in place of its own only when it is sound.
  function offerList(bytes) {
    const candidate = listPath + '.offered';
    FS.writeFile(candidate, bytes);
    return Module.ccall('kavrinTakeList', 'number', ['string'], [candidate]) === 0;
  }
  async function takeList(file) {
    const bytes = await readFile(file);
    if (!bytes) return;
    const taken = offerList(bytes);
    say(taken ? texts.listTaken(file.name) : texts.listDamaged(file.name));
    if (taken) await storeAsIs();
  }

  // --- exports: the animation that plays, written by the running program ----------------------
  // In a folder of their own, so that no export meets the sheet or the list, whatever their names.
  const exportFolder = '/exports';
  const playedSheet = () => ask('kavrinPlayedSheet');
  // kind: one of the program's exports for the page, its file named base + its suffix.
  function exportPlayed(kind) {
    const name = playedSheet();
    if (!name) return;
    const base = name.replace(/\.[^.]*$/, '');
    const out = exportFolder + '/' + base + kind.suffix;
    say('');
    // The program says why on a failure.
    if (Module.ccall('kavrinExportPlayed', 'number', ['string'], [out]) !== 0) return;
    const bytes = FS.readFile(out);
    FS.unlink(out);
    if (kind.atlas) {
      // The atlas names its sheet image beside it: both in one zip.
      let sheet;
      try {
        sheet = FS.readFile(dropFolder + '/' + name);
      } catch (error) {
        say(texts.exportFailed(name));
        return;
      }
      download(`${base}-${kind.name}.zip`, storedZip([[base + kind.suffix, bytes], [name, sheet]]), 'application/zip');
    } else {
      download(base + kind.suffix, bytes, 'application/octet-stream');
    }
  }
  // A button for each of the program's exports, after the page's own, named by the program; its
  // data-format is the end of its name (gif, png...).
  function wireExports() {
    const controls = document.getElementById('controls');
    const buttons = askJson('kavrinExports').map((kind) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'export';
      button.disabled = true;
      button.textContent = kind.name;
      button.dataset.format = kind.suffix.slice(kind.suffix.lastIndexOf('.') + 1);
      button.onclick = () => exportPlayed(kind);
      controls.insertBefore(button, document.getElementById('open-file'));
      return button;
    });
    setInterval(() => {
      const live = playedSheet() !== '';
      for (const button of buttons) button.disabled = !live;
    }, 300);
  }

  // A zip whose entries are stored as they are (the images are compressed already).
  function storedZip(entries) {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; ++n) {
      let c = n;
      for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      table[n] = c >>> 0;
    }
    const crc = (bytes) => {
      let c = 0xffffffff;
      for (const b of bytes) c = table[(c ^ b) & 0xff] ^ (c >>> 8);
      return (c ^ 0xffffffff) >>> 0;
    };
    const parts = [];
    const central = [];
    let offset = 0;
    for (const [name, data] of entries) {
      const nameBytes = new TextEncoder().encode(name);
      const header = new DataView(new ArrayBuffer(30));
      const sum = crc(data);
      header.setUint32(0, 0x04034b50, true);
      header.setUint16(4, 20, true);
      header.setUint16(6, 0x0800, true);  // names in UTF-8
      header.setUint16(10, 0, true);
      header.setUint16(12, 0x2821, true);  // 1 January 2000
      header.setUint32(14, sum, true);
      header.setUint32(18, data.length, true);
      header.setUint32(22, data.length, true);
      header.setUint16(26, nameBytes.length, true);
      const entry = new DataView(new ArrayBuffer(46));
      entry.setUint32(0, 0x02014b50, true);
      entry.setUint16(4, 20, true);
      entry.setUint16(6, 20, true);
      entry.setUint16(8, 0x0800, true);
      entry.setUint16(14, 0x2821, true);
      entry.setUint32(16, sum, true);
      entry.setUint32(20, data.length, true);
      entry.setUint32(24, data.length, true);
      entry.setUint16(28, nameBytes.length, true);
      entry.setUint32(42, offset, true);
      parts.push(new Uint8Array(header.buffer), nameBytes, data);
      central.push(new Uint8Array(entry.buffer), nameBytes);
      offset += 30 + nameBytes.length + data.length;
    }
    const centralSize = central.reduce((size, part) => size + part.length, 0);
    const end = new DataView(new ArrayBuffer(22));
    end.setUint32(0, 0x06054b50, true);
    end.setUint16(8, entries.length, true);
    end.setUint16(10, entries.length, true);
    end.setUint32(12, centralSize, true);
    end.setUint32(16, offset, true);
    return new Blob([...parts, ...central, new Uint8Array(end.buffer)]);
  }

  // --- start -----------------------------------------------------------------------------------
  function wireControls() {
    const open = document.getElementById('open');
    const openFile = document.getElementById('open-file');
    const listFile = document.getElementById('list-file');
    open.textContent = texts.open;
    document.getElementById('download-list').textContent = texts.downloadList;
    document.getElementById('take-list').textContent = texts.takeList;
    // What this browser cannot promise is said with the note.
    const limits = [];
    if (!navigator.locks) limits.push(texts.noLocks);
    if (!('serviceWorker' in navigator)) limits.push(texts.noOffline);
    document.getElementById('note').textContent = [texts.note, ...limits].join('\n');
    // The picker offers the names the program takes.
    openFile.accept = ask('kavrinImageExtensions').split(' ').join(',');
    open.onclick = () => openFile.click();
    openFile.onchange = () => {
      if (openFile.files.length > 0) takeImage(openFile.files[0]);
      openFile.value = '';
    };
    document.getElementById('download-list').onclick = downloadList;
    document.getElementById('take-list').onclick = () => listFile.click();
    listFile.onchange = () => {
      if (listFile.files.length > 0) takeList(listFile.files[0]);
      listFile.value = '';
    };
    for (const button of document.querySelectorAll('#controls button:not(.export)')) button.disabled = false;
    canvas.addEventListener('dragover', (event) => {
      event.preventDefault();
      canvas.classList.add('dragging');
    });
    canvas.addEventListener('dragleave', () => canvas.classList.remove('dragging'));
    canvas.addEventListener('drop', takeDrop);
    // A drop beside the canvas does not make the browser leave the page.
    window.addEventListener('dragover', (event) => event.preventDefault());
    window.addEventListener('drop', (event) => event.preventDefault());
    wireExports();
  }

  // Replay: the script and the files its drop, copy and rename commands name, relative to the
  // script, under the same relative names in the working folder. The lines' words are the
  // program's reading of them; the replay stops at a line it cannot read, saying the error the
  // program gives for it, and the names after it are never used.
  function namedFiles(script) {
    const names = new Set();
    const lines = script.split('\n');
    for (let i = 0; i < lines.length; ++i) {
      const line = askJson('kavrinReplayLine', ['string', 'number'], [lines[i], i + 1]);
      if (line.error !== undefined) break;
      const [command, ...named] = line.words;
      if (['drop', 'copy', 'rename'].includes(command)) named.forEach((name) => names.add(name));
    }
    return [...names];
  }
  const encodePath = (path) => path.split('/').map((part) => (part === '..' || part === '.' ? part : encodeURIComponent(part))).join('/');

  async function runReplay() {
    const scriptUrl = new URL(replay, location.href);
    const scriptBytes = await fetchBytes(scriptUrl);
    const script = new TextDecoder().decode(scriptBytes);
    for (const name of namedFiles(script)) {
      const response = await fetch(new URL(encodePath(name), scriptUrl));
      if (!response.ok) continue;  // a name the script makes itself
      const path = name.startsWith('/') ? name : home + '/' + name;
      FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
      FS.writeFile(path, new Uint8Array(await response.arrayBuffer()));
    }
    FS.writeFile('/replay-script', scriptBytes);
    const args = ['--replay', '/replay-script'];
    if (params.has('follow')) args.unshift('--follow');
    if (named !== null) args.push('--lang', lang);
    const code = Module.callMain(args);
    // Its saves are stored before it is said to have ended.
    await storing;
    console.log('replay-exit ' + code);
  }

  // The page's files are kept by a service worker, so that the page starts without the network
  // after one visit; a new build's worker takes the old files' place at the next visit.
  function keepForOffline() {
    if ('serviceWorker' in navigator) navigator.serviceWorker.register('service-worker.js').catch(() => {});
  }

  async function start() {
    keepForOffline();
    try {
      FS.mkdir('/fonts');
      FS.mkdir(dropFolder);
      FS.mkdir(exportFolder);
      FS.mkdir(home);
      listName = ask('kavrinListFileName');
      listPath = home + '/' + listName;
      chooseLanguage();
      const [font] = await Promise.all([fetchBytes('ipag.ttf'), restore()]);
      FS.writeFile('/fonts/ipag.ttf', font);
      FS.chdir(home);
      if (replay !== null) {
        await runReplay();
        return;
      }
      wireControls();
      programRuns = true;
      Module.callMain(['--lang', lang]);
      takeEarlierList();
      // Another tab stored the list, or this one comes to the front: the list as stored.
      if (channel) channel.onmessage = refreshList;
      window.addEventListener('focus', refreshList);
      canvas.focus();
    } catch (error) {
      sayFailed(error);
      if (replay !== null) console.log('replay-exit 1');
    }
  }

  window.Module = {
    canvas,
    print: (line) => console.log(line),
    printErr: (line) => {
      console.warn(line);
      if (replay === null) say(line.replace(/^kavrin: /, ''));
    },
    onRuntimeInitialized: start,
    // A replay's shot: the PNG's bytes, in base64, on one console line.
    kavrinShot: (path) => {
      const bytes = FS.readFile(path);
      let binary = '';
      for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      console.log('shot ' + path + ' ' + btoa(binary));
    },
    kavrinSaved: storeSave,
    kavrinEnded: () => {
      programRuns = false;
      say(texts.ended);
    },
    onAbort: sayFailed,
    // The first frame on the canvas: the page is ready, and the bench reads the time.
    kavrinFirstFrame: () => {
      window.kavrinFirstFrameTime = performance.now();
      window.kavrinReady = true;
    },
  };
  // Resolves when what this tab has to store is stored.
  window.kavrinPersist = () => storing;
})();
