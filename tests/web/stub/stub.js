// The stand-in page's behaviour: window.kebzo's states, files, log and sound count; the probe module's log lines
// from DOM events; the scripted demo's results copied from a native run (ref/).
'use strict';
(() => {
  const params = new URLSearchParams(location.search);
  const game = params.get('game') || 'demo';
  const files = new Map();
  const canvas = document.getElementById('kebzo-canvas');
  const k = (window.kebzo = {
    state: 'loading', exitCode: undefined, log: [], crashReport: undefined,
    threaded: window.crossOriginIsolated === true && !params.has('no-threads'), soundSamples: 0,
    readFile(name) {
      const data = files.get(name.replace(/^\.\//, ''));
      if (data === undefined) return null;
      let text = '';
      for (const b of data) text += String.fromCharCode(b);
      return btoa(text);
    },
  });
  const log = (line) => { k.log.push(line); console.log(line); };
  const end = (state, code) => { k.state = state; k.exitCode = code; };
  const VK = { ArrowLeft: 37, ArrowUp: 38, ArrowRight: 39, ArrowDown: 40, Enter: 13, Escape: 27, Space: 32, F9: 120 };
  const vkOf = (e) => VK[e.code] || (/^Key[A-Z]$/.test(e.code) ? e.code.charCodeAt(3) : 0);
  let frame = 0, mouse = [0, 0], seen = [0, 0], wheel = [0, 0];

  function probe() {
    const dir = '/kbz-user/kebzo-tests/web-probe/';
    log(`wprobe: userdir ${dir.length} [${dir}]`);
    const note = localStorage.getItem('note');
    if (note !== null) log(`wprobe: user found [${note}]`);
    else { localStorage.setItem('note', 'kept across runs'); log('wprobe: user wrote 0'); }
    // What the page saves in the browser's storage (the tests look for the file there before a reload).
    k.persistent = true;
    const open = indexedDB.open('/kbz-user', 1);
    open.onupgradeneeded = () => open.result.createObjectStore('FILE_DATA');
    open.onsuccess = () => { open.result.transaction('FILE_DATA', 'readwrite').objectStore('FILE_DATA').put('kept across runs', dir + 'note.txt'); };
    files.set(dir + 'note.txt', new TextEncoder().encode(localStorage.getItem('note')));
    const at = (e) => [Math.floor(e.clientX - canvas.getBoundingClientRect().left), Math.floor(e.clientY - canvas.getBoundingClientRect().top)];
    const ev = (kind, a = 0, b = 0, c = 0) => log(`wprobe: ${frame + 1} ev ${kind} ${a} ${b} ${c}`);
    document.addEventListener('keydown', (e) => {
      ev(16, vkOf(e));
      if (vkOf(e) === 120) { k.crashReport = 'integer divide by zero in prog.dll'; const pre = document.getElementById('kebzo-crash'); pre.textContent = k.crashReport; pre.hidden = false; end('crashed', 70); }
    });
    document.addEventListener('keypress', (e) => ev(1, e.charCode));
    document.addEventListener('keyup', (e) => ev(17, vkOf(e)));
    canvas.addEventListener('mousemove', (e) => { mouse = at(e); });
    canvas.addEventListener('mousedown', (e) => ev(3, ...at(e), 510 + [0, 2, 1][e.button]));
    canvas.addEventListener('mouseup', (e) => ev(18, ...at(e), 510 + [0, 2, 1][e.button]));
    canvas.addEventListener('contextmenu', (e) => e.preventDefault());
    canvas.addEventListener('wheel', (e) => { const dy = Math.round(-e.deltaY * 1.2), dx = Math.round(e.deltaX * 1.2); wheel = [wheel[0] + dx, wheel[1] + dy]; ev(19, dy, dx); e.preventDefault(); });
    // Pad 0 through the Gamepad API's standard mapping: buttons to the host's numbers, triggers to axes 4 and 5.
    const BUTTONS = [0, 1, 2, 3, 9, 10, -1, -1, 4, 6, 7, 8, 11, 12, 13, 14, 5];
    let padOn = false, padButtons = 0, padAxes = [0, 0, 0, 0, 0, 0], padLogged = '0 0 0 0 0 0 0';
    const toAxis = (v) => Math.max(-32768, Math.min(32767, Math.round(v * 32767)));
    const pads = () => {
      const p = (navigator.getGamepads ? navigator.getGamepads() : [])[0];
      if (!!p !== padOn) { padOn = !!p; ev(padOn ? 20 : 21, 0); if (!padOn) { padButtons = 0; padAxes = [0, 0, 0, 0, 0, 0]; } }
      if (p) {
        let buttons = 0;
        p.buttons.forEach((b, i) => { if (b.pressed && BUTTONS[i] >= 0) buttons |= 1 << BUTTONS[i]; });
        for (let i = 0; i < 15; ++i) if ((buttons ^ padButtons) & (1 << i)) ev(buttons & (1 << i) ? 22 : 23, 0, i);
        padButtons = buttons;
        padAxes = [...p.axes.slice(0, 4).map(toAxis), toAxis(p.buttons[6].value), toAxis(p.buttons[7].value)];
      }
    };
    const padLine = () => {
      const now = `${padButtons.toString(16)} ${padAxes.join(' ')}`;
      if (now !== padLogged) { padLogged = now; log(`wprobe: ${frame} pad 0 ${now}`); }
    };
    const pass = () => {
      if (k.state !== 'running') return;
      pads();
      ++frame;
      if (frame === 1) { seen = mouse; log('wprobe: ready'); }
      else if (mouse[0] !== seen[0] || mouse[1] !== seen[1]) { seen = mouse; log(`wprobe: ${frame} mouse ${mouse[0]} ${mouse[1]}`); }
      if (wheel[0] || wheel[1]) { log(`wprobe: ${frame} wheel ${wheel[0]} ${wheel[1]}`); wheel = [0, 0]; }
      padLine();
      if (params.has('frames') && frame >= Number(params.get('frames'))) end('done', 0); else requestAnimationFrame(pass);
    };
    requestAnimationFrame(pass);
  }

  async function scriptedDemo() {
    const get = async (name) => new Uint8Array(await (await fetch(name)).arrayBuffer());
    const shot = await get('ref/shot.png');
    if (params.has('screenshot')) files.set(params.get('screenshot'), shot);
    if (params.has('audio-out')) files.set(params.get('audio-out'), await get('ref/audio.wav'));
    const picture = await createImageBitmap(new Blob([shot], { type: 'image/png' }));
    canvas.width = picture.width; canvas.height = picture.height;
    canvas.getContext('2d').drawImage(picture, 0, 0);
    log(`demo: goodbye after ${params.get('frames')} frames (stand-in)`);
    end('done', 0);
  }

  function sound() {
    const context = new AudioContext();
    const node = context.createScriptProcessor(2048, 0, 2);
    node.onaudioprocess = (e) => { k.soundSamples += e.outputBuffer.length; };
    node.connect(context.destination);
    context.resume();
  }

  if (game === 'probe') { canvas.width = 320; canvas.height = 240; }
  if (params.has('frames')) {
    k.state = 'running';
    if (game === 'probe') probe(); else scriptedDemo().catch((e) => { log(String(e)); end('failed', 1); });
  } else {
    k.state = 'click-to-play';
    const play = document.getElementById('kebzo-play');
    play.hidden = false;
    const start = () => {
      play.hidden = true;
      canvas.removeEventListener('click', start); play.removeEventListener('click', start);
      sound();
      k.state = 'running';
      if (game === 'probe') probe();
    };
    canvas.addEventListener('click', start); play.addEventListener('click', start);
  }
})();
