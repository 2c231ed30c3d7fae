# Reads GIF files through headless Chromium's ImageDecoder: every frame
# composited as the browser shows it, its duration and the loop count. Driven
# over the DevTools pipe, so no port is opened.
# Usage: chromium_gif.py <file.gif>... prints what it reads of each.
import base64, json, os, select, shutil, subprocess, sys, tempfile, time

DECODE = r"""
(async (files) => {
  const out = [];
  for (const b64 of files) {
    try {
      const bytes = Uint8Array.from(atob(b64), c => c.charCodeAt(0));
      const dec = new ImageDecoder({data: bytes, type: 'image/gif'});
      await dec.tracks.ready;
      await dec.completed;
      const track = dec.tracks.selectedTrack;
      const frames = [];
      let canvas = null, ctx = null;
      for (let i = 0; i < track.frameCount; ++i) {
        const {image} = await dec.decode({frameIndex: i});
        if (!canvas) {
          canvas = new OffscreenCanvas(image.displayWidth, image.displayHeight);
          ctx = canvas.getContext('2d', {willReadFrequently: true});
        }
        ctx.clearRect(0, 0, canvas.width, canvas.height);
        ctx.drawImage(image, 0, 0);
        const rgba = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
        let s = '';
        for (let k = 0; k < rgba.length; k += 8192) s += String.fromCharCode.apply(null, rgba.subarray(k, k + 8192));
        frames.push({duration: image.duration, rgba: btoa(s)});
        image.close();
      }
      out.push({frames, repetition: track.repetitionCount, width: canvas ? canvas.width : 0, height: canvas ? canvas.height : 0});
      dec.close();
    } catch (e) {
      out.push({error: String(e)});
    }
  }
  return JSON.stringify(out);
})
"""

class Messages:
    """The browser's answers on fd, each JSON ended by a NUL byte. Every wait is
    bounded (a browser that stops answering fails the caller) and the reading
    is done here, by the caller's thread: a read that timed out leaves nothing
    behind that would take the bytes of the next answer."""
    def __init__(self, fd, timeout):
        self.fd, self.timeout, self.buf = fd, timeout, b''

    def read(self):
        deadline = time.monotonic() + self.timeout
        while b'\0' not in self.buf:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.fd], [], [], left)[0]:
                raise RuntimeError('Chromium did not answer within %g s' % self.timeout)
            chunk = os.read(self.fd, 1 << 16)
            if not chunk: raise RuntimeError('Chromium closed its pipe')
            self.buf += chunk
        i = self.buf.index(b'\0')
        message, self.buf = self.buf[:i], self.buf[i + 1:]
        return json.loads(message)

class Pipe:
    def __init__(self, timeout):
        self.dir = tempfile.mkdtemp(prefix='chromium_gif_')
        page = os.path.join(self.dir, 'page.html')
        open(page, 'w').write('<!doctype html><title>gif</title>')
        cmd_r, cmd_w = os.pipe()
        res_r, res_w = os.pipe()
        args = ['/usr/bin/chromium', '--headless', '--disable-gpu', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--user-data-dir=' + os.path.join(self.dir, 'profile'), '--remote-debugging-pipe',
                'file://' + page]
        if os.geteuid() == 0: args.insert(1, '--no-sandbox')
        def child():
            # The browser reads commands from fd 3 and answers on fd 4.
            os.dup2(cmd_r, 3); os.dup2(res_w, 4)
        self.proc = subprocess.Popen(args, pass_fds=(3, 4), preexec_fn=child, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(cmd_r); os.close(res_w)
        self.out = os.fdopen(cmd_w, 'wb')
        self.messages, self.next = Messages(res_r, timeout), 0

    def read_message(self):
        return self.messages.read()

    def call(self, method, params=None, session=None):
        self.next += 1
        msg = {'id': self.next, 'method': method, 'params': params or {}}
        if session: msg['sessionId'] = session
        self.out.write(json.dumps(msg).encode() + b'\0'); self.out.flush()
        while True:
            m = self.read_message()
            if m.get('id') == self.next:
                if 'error' in m: raise RuntimeError('%s: %s' % (method, m['error']))
                return m['result']

    def close(self):
        try:
            self.call('Browser.close')
        except Exception: pass
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill(); self.proc.wait(10)
        self.out.close(); os.close(self.messages.fd)
        shutil.rmtree(self.dir, ignore_errors=True)

def decode(paths, timeout=60):
    """{path: (frames as RGBA bytes, durations in cs, loop count)}; a file Chromium cannot decode maps to None."""
    if not os.access('/usr/bin/chromium', os.X_OK): raise RuntimeError('/usr/bin/chromium is missing')
    pipe = Pipe(timeout)
    try:
        targets = pipe.call('Target.getTargets')['targetInfos']
        page = next(t for t in targets if t['type'] == 'page')
        session = pipe.call('Target.attachToTarget', {'targetId': page['targetId'], 'flatten': True})['sessionId']
        # The decoder is there once the file: page (a secure context) has loaded.
        deadline = time.monotonic() + timeout
        while pipe.call('Runtime.evaluate', {'expression': "typeof ImageDecoder", 'returnByValue': True},
                        session)['result'].get('value') != 'function':
            if time.monotonic() > deadline: raise RuntimeError('the page gives no ImageDecoder')
            time.sleep(0.05)
        decoded = []
        # A few files per call keep each answer small.
        for k in range(0, len(paths), 24):
            files = [base64.b64encode(open(p, 'rb').read()).decode() for p in paths[k:k + 24]]
            r = pipe.call('Runtime.evaluate', {'expression': DECODE + '(' + json.dumps(files) + ')',
                                               'awaitPromise': True, 'returnByValue': True}, session)
            if 'exceptionDetails' in r: raise RuntimeError('ImageDecoder: %s' % r['exceptionDetails'])
            decoded += json.loads(r['result']['value'])
        out = {}
        for p, d in zip(paths, decoded):
            if 'error' in d or not d['frames']:
                out[p] = None; continue
            out[p] = ([base64.b64decode(f['rgba']) for f in d['frames']],
                      [round((f['duration'] or 0) / 10000) for f in d['frames']], d['repetition'])
        return out
    finally:
        pipe.close()

if __name__ == '__main__':
    for p, d in decode(sys.argv[1:]).items():
        print(p, 'unreadable' if d is None else '%d frames, delays %s, repetition %s' % (len(d[0]), d[1], d[2]))
