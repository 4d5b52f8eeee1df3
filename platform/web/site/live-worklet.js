// The AudioWorklet side of an object's live demo: the objects' WebAssembly
// module (mx-live.wasm) instantiated here, on the audio thread. process()
// only runs vectors and copies samples between views made once: nothing is
// allocated there. Messages from the page (a control moved) arrive between
// two render quanta and are handed to the host as a message box would send
// them; printed messages go back to the page when it asks (every 100 ms),
// also between quanta.
class MxLiveProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const { module, patch, vectorSize } = options.processorOptions;
    const instance = new WebAssembly.Instance(module, { wasi_snapshot_preview1: this.system(), env: this.system() });
    this.mx = instance.exports;
    this.memory = this.mx.memory;
    this.mx._initialize();
    this.text = this.mx.mx_live_text_area();
    this.area = new Uint8Array(this.memory.buffer, this.text, 4096);
    this.vectorSize = vectorSize;
    this.ok = this.mx.mx_live_open(sampleRate, vectorSize) === 0;
    for (const line of patch.objects) this.call('create', line);
    for (const [a, o, b, i] of patch.cords || []) this.mx.mx_live_connect(a, o, b, i);
    this.played = (patch.play || []).map(([object, outlet, gain]) => this.mx.mx_live_play(object, outlet, gain));
    for (const [object, outlet] of patch.print || []) this.mx.mx_live_print(object, outlet);
    for (const [object, inlet, text] of patch.sends || []) this.send(object, inlet, text);
    this.ok = this.ok && this.mx.mx_live_start() === 0;
    // A message sent every so many vectors (moirels: one generation).
    this.metro = patch.metro || null;
    this.metroVectors = this.metro ? Math.max(1, Math.round(this.metro.ms * sampleRate / 1000 / vectorSize)) : 0;
    this.vectorsRun = 0;
    this.metroBytes = this.metro ? Uint8Array.from(this.metro.message + '\0', (c) => c.charCodeAt(0)) : null;
    this.output = new Float32Array(this.memory.buffer, this.mx.mx_live_output(), vectorSize);
    this.position = vectorSize; // samples of this.output already given out
    this.port.onmessage = (e) => this.message(e.data);
    this.report();
  }

  // The module's few system imports: no files, no environment.
  system() {
    const view = () => new DataView(this.memory.buffer);
    return {
      proc_exit: (code) => { throw new Error('the objects\' module exited (' + code + ')'); },
      environ_sizes_get: (count, size) => { view().setUint32(count, 0, true); view().setUint32(size, 0, true); return 0; },
      environ_get: () => 0,
      // The current folder is "/" (the host asks when it makes a path absolute).
      __syscall_getcwd: (buffer, size) => {
        if (size < 2) return -68;
        new Uint8Array(this.memory.buffer).set([47, 0], buffer);
        return 2;
      },
      __syscall_readlink: () => -52,
      __syscall_stat64: () => -44,
    };
  }

  // Text into the module's text area as UTF-8 (a worklet has no TextEncoder).
  write(text) {
    let n = 0;
    for (const ch of unescape(encodeURIComponent(text))) {
      if (n === 4095) break;
      this.area[n++] = ch.charCodeAt(0);
    }
    this.area[n] = 0;
  }

  call(what, text) {
    this.write(text);
    return this.mx['mx_live_' + what]();
  }

  send(object, inlet, text) {
    this.write(String(text));
    return this.mx.mx_live_send(object, inlet);
  }

  // Printed messages and console lines, to the page.
  report() {
    const n = this.mx.mx_live_take_messages();
    if (n > 0) {
      let bytes = '';
      for (let i = 0; i < n; i++) bytes += String.fromCharCode(this.area[i]);
      let text;
      try { text = decodeURIComponent(escape(bytes)); } catch (e) { text = bytes; }
      this.port.postMessage({ messages: text });
    }
  }

  message(m) {
    if (m.send) {
      const [object, inlet, text] = m.send;
      this.send(object, inlet, text);
    }
    if (m.gain) this.mx.mx_live_gain(this.played[m.gain[0]], m.gain[1]);
    if (m.metro) this.metroVectors = Math.max(1, Math.round(m.metro * sampleRate / 1000 / this.vectorSize));
    this.report();
  }

  process(inputs, outputs) {
    const channel = outputs[0][0];
    if (!this.ok || !channel) return true;
    for (let i = 0; i < channel.length; i++) {
      if (this.position === this.vectorSize) {
        if (this.metro && this.vectorsRun % this.metroVectors === 0) {
          this.area.set(this.metroBytes);
          this.mx.mx_live_send(this.metro.object, this.metro.inlet);
        }
        this.mx.mx_live_run();
        this.vectorsRun++;
        this.position = 0;
      }
      channel[i] = this.output[this.position++];
    }
    for (let c = 1; c < outputs[0].length; c++) outputs[0][c].set(channel);
    return true;
  }
}

registerProcessor('mx-live', MxLiveProcessor);
