# Writes into the folder given the animations other programs make that the
# frame optimisation bench weighs against gifsicle -O2:
#   gimp.gif         GIMP in batch mode: a plasma background layer and 24
#                    smaller plasma layers at moving offsets, "combine"
#   ffmpeg.gif       an ffmpeg recording of testsrc2, palettegen/paletteuse
#                    with their default dithering
#   gm_dispose2.gif  GraphicsMagick -dispose 2: 24 gradient patches moving
#                    over an empty screen, each restored to the background
# Usage: gif_optimize_files.py <folder>
import subprocess, sys

GIMP = r'''
(let* ((img (car (gimp-image-new 320 240 RGB)))
       (bg (car (gimp-layer-new img 320 240 RGB-IMAGE "bg (100ms)" 100 LAYER-MODE-NORMAL))))
  (gimp-image-insert-layer img bg 0 0)
  (plug-in-plasma RUN-NONINTERACTIVE img bg 7 1.5)
  (let loop ((k 0))
    (when (< k 24)
      (let ((l (car (gimp-layer-new img 64 48 RGB-IMAGE (string-append "f" (number->string k) " (50ms)") 100
                                    LAYER-MODE-NORMAL))))
        (gimp-image-insert-layer img l 0 0)
        (gimp-layer-set-offsets l (* 10 k) (+ 40 (* 5 (modulo k 7))))
        (plug-in-plasma RUN-NONINTERACTIVE img l (+ 11 k) 1.0))
      (loop (+ k 1))))
  (gimp-image-convert-indexed img CONVERT-DITHER-NONE CONVERT-PALETTE-GENERATE 255 FALSE FALSE "")
  (file-gif-save RUN-NONINTERACTIVE img (car (gimp-image-get-active-drawable img)) "%(out)s" "%(out)s" 0 1 100 1))
(gimp-quit 0)
'''


def run(command, **kw):
    subprocess.run(command, check=True, stdin=kw.pop('stdin', subprocess.DEVNULL), capture_output=True, **kw)


def main(d):
    run(['gimp-console', '-i', '-d', '-f', '-b', '-'], stdin=None, input=(GIMP % {'out': d + '/gimp.gif'}).encode())
    run(['ffmpeg', '-nostdin', '-v', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc2=size=320x240:rate=10:duration=4',
         '-filter_complex', '[0:v]split[a][b];[a]palettegen[p];[b][p]paletteuse', d + '/ffmpeg.gif'])
    gm = ['gm', 'convert', '-delay', '5', '-loop', '0']
    for k in range(24):
        gm += ['-dispose', '2', '-page', '320x240+%d+%d' % (8 + 11 * k, 30 + 6 * (k % 9)), '-size', '56x40',
               'gradient:#ffffff-#%02x%02x40' % (10 * k, 255 - 10 * k)]
    run(gm + [d + '/gm_dispose2.gif'])


if __name__ == '__main__':
    main(sys.argv[1])
