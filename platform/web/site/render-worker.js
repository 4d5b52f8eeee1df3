// Renders a patch script offline with the web build of the runner
// (mxhost-worker.js), one fresh instance per render, its files in memory.
// The web build writes no WAV files: every WAV recording is made a text
// recording of the same outlet ("x.wav" into "x.wav.txt"), every sample in
// full double precision, which the page turns into sound and WAV files.
importScripts('mxhost-worker.js');
let wasmBinary = null;

function asText(script) {
  return script.replace(/^(record[ \t]+.*[ \t][^ \t]+)\.wav[ \t]*$/gm, '$1.wav.txt');
}

onmessage = async (e) => {
  const { script, options, id } = e.data;
  const began = performance.now();
  if (!wasmBinary) wasmBinary = await (await fetch('mxhost-worker.wasm')).arrayBuffer();
  let stdout = '', stderr = '', status = 0;
  const mx = await createMxhost({
    wasmBinary,
    print: (t) => { stdout += t + '\n'; },
    printErr: (t) => { stderr += t + '\n'; },
    onExit: (code) => { status = code; },
  });
  mx.FS.mkdir('/work');
  mx.FS.mkdir('/work/out');
  mx.FS.writeFile('/work/patch.mxs', asText(script));
  mx.FS.chdir('/work');
  try {
    const code = mx.callMain(options.concat(['-o', '/work/out', 'patch.mxs']));
    if (typeof code === 'number') status = code;
  } catch (err) {
    if (!(err && err.name === 'ExitStatus')) { stderr += String(err) + '\n'; status = 1; }
  }
  const files = {};
  const walk = (dir, prefix) => {
    for (const name of mx.FS.readdir(dir)) {
      if (name === '.' || name === '..') continue;
      const path = dir + '/' + name;
      if (mx.FS.isDir(mx.FS.stat(path).mode)) walk(path, prefix + name + '/');
      else files[prefix + name] = mx.FS.readFile(path, { encoding: 'utf8' });
    }
  };
  walk('/work/out', '');
  postMessage({ id, stdout, stderr, status, files, ms: performance.now() - began });
};
