# Writes into the folder given animations and pictures as other programs
# write them: GIMP in batch mode (layers as frames, "combine" and
# "replace"), GraphicsMagick (-dispose 1/2/3 with -page), ffmpeg
# (palettegen/paletteuse, diff_mode=rectangle, new=1), libvips and netpbm.
# None has a transparent colour where its frames are smaller than the screen.
# Usage: gif_producers.py <folder> [animations|pictures]
import os, shlex, subprocess, sys

# The frames GIMP makes of layers: an opaque background layer and three
# smaller ones at offsets, saved once per default disposal.
GIMP = r'''
(define (frames mode out)
  (let* ((img (car (gimp-image-new 24 16 RGB)))
         (bg (car (gimp-layer-new img 24 16 RGB-IMAGE "bg (200ms)" 100 LAYER-MODE-NORMAL))))
    (gimp-image-insert-layer img bg 0 0)
    (gimp-context-set-foreground '(255 255 255))
    (gimp-drawable-fill bg FILL-FOREGROUND)
    (let loop ((k 0))
      (when (< k 3)
        (let ((l (car (gimp-layer-new img 8 6 RGB-IMAGE (string-append "f" (number->string k) " (100ms)") 100
                                      LAYER-MODE-NORMAL))))
          (gimp-image-insert-layer img l 0 0)
          (gimp-layer-set-offsets l (+ 2 (* 6 k)) (+ 1 (* 3 k)))
          (gimp-context-set-foreground (list (* 80 k) (- 255 (* 80 k)) 60))
          (gimp-drawable-fill l FILL-FOREGROUND))
        (loop (+ k 1))))
    (gimp-image-convert-indexed img CONVERT-DITHER-NONE CONVERT-PALETTE-GENERATE 255 FALSE FALSE "")
    (file-gif-save RUN-NONINTERACTIVE img (car (gimp-image-get-active-drawable img)) out out 0 1 100 mode)))
(frames 1 "%(dir)s/gimp_combine.gif")
(frames 2 "%(dir)s/gimp_replace.gif")
(gimp-quit 0)
'''


def sh(command, **kw):
    subprocess.run(shlex.split(command) if isinstance(command, str) else command, check=True,
                   stdin=subprocess.DEVNULL, **kw)


def animations(d):
    p = subprocess.run(['/usr/bin/gimp-console', '-i', '-d', '-f', '-b', '-'], input=(GIMP % {'dir': d}).encode(),
                       capture_output=True)
    for name in ('gimp_combine.gif', 'gimp_replace.gif'):
        if not os.path.exists(os.path.join(d, name)):
            sys.exit('GIMP wrote no %s:\n%s' % (name, p.stdout.decode(errors='replace') + p.stderr.decode(errors='replace')))
    for k in (1, 2, 3):
        sh('/usr/bin/gm convert -delay 10 -loop 0 -dispose %d -size 24x16 gradient:white-navy '
           '-page +3+2 -size 8x6 xc:red -page +9+5 -size 8x6 xc:blue -page +14+8 -size 8x6 xc:lime %s/gm_d%d.gif' % (k, d, k))
    sh(['/usr/bin/ffmpeg', '-nostdin', '-v', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc2=size=48x32:rate=10:duration=1',
        '-filter_complex', '[0:v]split[a][b];[a]palettegen=stats_mode=diff[p];[b][p]paletteuse=diff_mode=rectangle:new=1',
        d + '/ff_rect.gif'])
    sh('/usr/bin/vips copy %s/gm_d1.gif[n=-1] %s/vips_anim.gif' % (d, d))


def pictures(d):
    with open(d + '/netpbm.gif', 'wb') as out:
        ppm = subprocess.run(['/usr/bin/pbmtext', '-builtin', 'fixed', 'Hi'], capture_output=True, check=True).stdout
        out.write(subprocess.run(['/usr/bin/pamtogif'], input=ppm, capture_output=True, check=True).stdout)
    sh('/usr/bin/vips grey %s/ramp.v 12 8' % d)
    sh('/usr/bin/vips linear %s/ramp.v %s/grey.v 200 20' % (d, d))
    sh('/usr/bin/vips cast %s/grey.v %s/vips_single.gif uchar' % (d, d))
    for f in ('ramp.v', 'grey.v'):
        os.remove(os.path.join(d, f))


if __name__ == '__main__':
    folder = os.path.abspath(sys.argv[1])
    which = sys.argv[2] if len(sys.argv) > 2 else 'all'
    if which in ('all', 'animations'): animations(folder)
    if which in ('all', 'pictures'): pictures(folder)
