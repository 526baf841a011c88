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
  // As on the desktop: a named language, else Japanese for a replay and the browser's otherwise.
  const lang = named === 'ja' || named === 'en' ? named
    : replay !== null ? 'ja'
    : (navigator.language || '').toLowerCase().startsWith('ja') ? 'ja' : 'en';

  // The working folder, kept in the browser's storage (IndexedDB): the list lives there.
  const home = '/kavrin';
  const listName = 'Kavrin~animation_mode~.txt';
  const listPath = home + '/' + listName;
  const dropFolder = '/dropped';

  const texts = {
    ja: {
      open: '画像を開く…', downloadList: 'リストを保存', takeList: 'リストを読み込む…',
      note: 'シートの画像をキャンバスにドロップしてください。再生中に新しい版をドロップすると、置き換え画面と同じように差し替わります(ブラウザではファイルの変更を追えません)。',
      notImage: (name) => `${name}: 画像ファイルではありません(.png .jpg .bmp .tga .dds .argb)`,
      unreadable: (name) => `${name}: 読み込めませんでした`,
      listDamaged: (name) => `${name}: 壊れているか、Kavrin のリストではありません。保存されているリストはそのままです。`,
      listTaken: (name) => `${name} を保存リストとして使います`,
      noList: 'まだ保存されたセットアップはありません',
      storageRefused: 'このブラウザは保存を許可していません(プライベートウィンドウなど): セットアップはページを閉じるまで残ります。',
      storageFull: '保存領域がいっぱいです: 最後の保存はブラウザに残っていません。',
      ended: 'Kavrin は終了しました。再読み込みで再開します。',
      failed: 'Kavrin をこのページで開始できませんでした: ',
      exportFailed: (what) => `書き出せませんでした: ${what}`,
    },
    en: {
      open: 'Open image…', downloadList: 'Download list', takeList: 'Use a list file…',
      note: 'Drop a sheet image on the canvas. Dropping a newer version while it plays replaces it, as the replacement screen does (a page cannot follow a file for changes).',
      notImage: (name) => `${name}: not an image file (.png .jpg .bmp .tga .dds .argb)`,
      unreadable: (name) => `${name}: could not be read`,
      listDamaged: (name) => `${name}: damaged or not a Kavrin list; the stored list is kept.`,
      listTaken: (name) => `${name} is now the saved-setup list`,
      noList: 'No setup has been saved yet',
      storageRefused: 'This browser refuses storage (a private window?): setups last until the page is closed.',
      storageFull: 'The browser\'s storage is full: the last save is not kept in it.',
      ended: 'Kavrin has ended. Reload the page to start again.',
      failed: 'Kavrin could not start in this page: ',
      exportFailed: (what) => `Could not export: ${what}`,
    },
  }[lang];

  const imageSuffixes = ['.png', '.jpg', '.jpeg', '.bmp', '.tga', '.dds', '.argb'];
  const canvas = document.getElementById('canvas');
  const message = document.getElementById('message');
  const say = (text) => { message.textContent = text; };

  // --- the canvas on the page, by whole multiples --------------------------------------------
  function placeCanvas() {
    const room = canvas.parentElement.clientWidth - 16;
    const height = window.innerHeight - 110;
    const scale = Math.max(1, Math.min(Math.floor(room / 640), Math.floor(height / 480)));
    canvas.style.width = 640 * scale + 'px';
    canvas.style.height = 480 * scale + 'px';
  }
  window.addEventListener('resize', placeCanvas);
  placeCanvas();
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  // Keys go to the program while the canvas has the focus; a click on it gives it back.
  canvas.addEventListener('mousedown', () => canvas.focus());

  // --- storage ---------------------------------------------------------------------------------
  let storageWorks = true;
  let syncing = null;
  let syncAgain = false;
  // Writes the working folder to the browser's storage; resolves when it is there.
  function persist() {
    if (!storageWorks) return Promise.resolve();
    if (syncing) {
      syncAgain = true;
      return syncing;
    }
    syncing = new Promise((resolve) => {
      FS.syncfs(false, (error) => {
        if (error) say(/quota/i.test(String(error && (error.name || error.message))) ? texts.storageFull : texts.storageRefused);
        resolve();
      });
    }).then(() => {
      syncing = null;
      if (syncAgain) {
        syncAgain = false;
        return persist();
      }
    });
    return syncing;
  }
  function restore() {
    return new Promise((resolve) => {
      try {
        FS.syncfs(true, (error) => {
          if (error) {
            storageWorks = false;
            say(texts.storageRefused);
          }
          resolve();
        });
      } catch (error) {
        storageWorks = false;
        say(texts.storageRefused);
        resolve();
      }
    });
  }
  // A save renames a new list over the old one: the list's stamp tells when to store it.
  let listStamp = '';
  function watchList() {
    let stamp = '';
    try {
      const s = FS.stat(listPath);
      stamp = s.size + ':' + s.mtime.getTime();
    } catch (error) {
      stamp = 'none';
    }
    if (stamp !== listStamp) {
      listStamp = stamp;
      persist();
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
    const lower = file.name.toLowerCase();
    if (!imageSuffixes.some((suffix) => lower.endsWith(suffix))) {
      say(texts.notImage(file.name));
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
  async function takeList(file) {
    const bytes = await readFile(file);
    if (!bytes) return;
    const candidate = home + '/' + listName + '.offered';
    FS.writeFile(candidate, bytes);
    const taken = Module.ccall('kavrinTakeList', 'number', ['string'], [candidate]);
    say(taken === 0 ? texts.listTaken(file.name) : texts.listDamaged(file.name));
    if (taken === 0) await persist();
  }

  // --- exports: what `kavrin --export` writes for the setup that plays ------------------------
  const exportNames = { gif: 'animation.gif', webp: 'animation.webp', png: 'strip.png', json: 'atlas.json' };
  function playingSetup() {
    const state = JSON.parse(Module.UTF8ToString(Module.ccall('kavrinState', 'number', [], [])));
    if (state.screen !== 4 || !state.sheet || state.sequenceCount < 1) return null;
    return state;
  }
  function exportArguments(format, state) {
    const order = state.sequence.slice(0, state.sequenceCount);  // cell numbers from 1
    // The cut as it stands, cell size, margin and gaps included.
    return [exportNames[format], state.sheet.name, '--grid', state.cols + 'x' + state.rows,
      '--cell', state.cellWidth + 'x' + state.cellHeight, '--offset', state.offsetX + ',' + state.offsetY,
      '--gap', state.gapX + ',' + state.gapY, '--order', order.join(',')];
  }
  function runExport(sheet, args) {
    return new Promise((resolve) => {
      const worker = new Worker('export-worker.js');
      worker.onmessage = (event) => {
        worker.terminate();
        resolve(event.data);
      };
      worker.onerror = (event) => {
        worker.terminate();
        resolve({ code: 1, errors: [String(event.message)], files: {} });
      };
      worker.postMessage({ sheet, args });
    });
  }
  async function exportPlaying(format) {
    const state = playingSetup();
    if (!state) return;
    const name = state.sheet.name;
    let bytes;
    try {
      bytes = FS.readFile(dropFolder + '/' + name);
    } catch (error) {
      say(texts.exportFailed(name));
      return;
    }
    const result = await runExport({ name, bytes }, exportArguments(format, state));
    const out = exportNames[format];
    if (result.code !== 0 || !result.files[out]) {
      say(texts.exportFailed(result.errors.join(' ') || out));
      return;
    }
    say(result.errors.join(' '));
    const base = name.replace(/\.[^.]*$/, '');
    if (format === 'json') {
      // The atlas names its sheet image beside it: both in one zip.
      const entries = [[base + '.json', result.files[out]], [name, bytes]];
      download(base + '-atlas.zip', storedZip(entries), 'application/zip');
    } else {
      download(base + '.' + (format === 'png' ? 'strip.png' : format), result.files[out], 'application/octet-stream');
    }
  }
  function wireExports() {
    const buttons = document.querySelectorAll('#controls button.export');
    for (const button of buttons) button.onclick = () => exportPlaying(button.dataset.format);
    setInterval(() => {
      const live = playingSetup() !== null;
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
    document.getElementById('note').textContent = texts.note;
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
  // script, under the same relative names in the working folder.
  function scriptWords(line) {
    const words = [];
    let i = 0;
    while (i < line.length) {
      while (i < line.length && ' \t\r'.includes(line[i])) ++i;
      if (i >= line.length || line[i] === '#') break;
      if (line[i] === '"') {
        const close = line.indexOf('"', i + 1);
        if (close < 0) break;
        words.push(line.slice(i + 1, close));
        i = close + 1;
      } else {
        let word = '';
        while (i < line.length && !' \t\r'.includes(line[i])) word += line[i++];
        words.push(word);
      }
    }
    return words;
  }
  function namedFiles(script) {
    const names = new Set();
    for (const line of script.split('\n')) {
      const words = scriptWords(line);
      if (['drop', 'copy', 'rename'].includes(words[0])) words.slice(1).forEach((name) => names.add(name));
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
    // Only the list stays in the working folder; the script's files leave with the replay.
    for (const name of FS.readdir(home)) {
      if (name === '.' || name === '..' || name.startsWith('Kavrin~animation_mode~')) continue;
      removeTree(home + '/' + name);
    }
    await persist();
    console.log('replay-exit ' + code);
  }
  function removeTree(path) {
    if (FS.isDir(FS.stat(path).mode)) {
      for (const name of FS.readdir(path)) if (name !== '.' && name !== '..') removeTree(path + '/' + name);
      FS.rmdir(path);
    } else {
      FS.unlink(path);
    }
  }

  async function start() {
    try {
      FS.mkdir('/fonts');
      FS.mkdir(dropFolder);
      FS.mkdir(home);
      FS.mount(IDBFS, {}, home);
      const [font] = await Promise.all([fetchBytes('ipag.ttf'), restore()]);
      FS.writeFile('/fonts/ipag.ttf', font);
      FS.chdir(home);
      if (replay !== null) {
        await runReplay();
        return;
      }
      wireControls();
      Module.callMain(['--lang', lang]);
      watchList();
      setInterval(watchList, 250);
      window.addEventListener('pagehide', persist);
      canvas.focus();
    } catch (error) {
      say(texts.failed + error);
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
    kavrinEnded: () => {
      persist();
      say(texts.ended);
    },
    onAbort: (what) => say(texts.failed + what),
    // The first frame on the canvas: the page is ready, and the bench reads the time.
    kavrinFirstFrame: () => {
      window.kavrinFirstFrameTime = performance.now();
      window.kavrinReady = true;
    },
  };
  window.kavrinPersist = () => persist();
  window.kavrinLanguage = lang;
})();
