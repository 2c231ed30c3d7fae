# The edit table's comparison on made-up readings: pixels are compared
# whether or not the document counted the frames as the reader did.
import os, sys, unittest
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gif_edit_compare as compare

RED, BLUE, CLEAR = bytes([255, 0, 0, 255]), bytes([0, 0, 255, 255]), bytes(4)


def frames(*rows):
    # (frames, delays, loop) of one-row frames, each a string of r, b and '.'.
    px = {'r': RED, 'b': BLUE, '.': CLEAR}
    return [b''.join(px[c] for c in row) for row in rows], [10] * len(rows), 0


class DifferencesTest(unittest.TestCase):
    def test_table(self):
        # want (the original with the edit), got (the saved file), ours (the
        # document's reading; None where a frame was inserted), result
        cases = [
            ('same', frames('rb', 'br'), frames('rb', 'br'), frames('rb', 'br')[0], '0'),
            ('see-through colours differ', frames('r.'), ([RED + bytes([9, 9, 9, 0])], [10], 0),
             frames('r.')[0], '0'),
            ('a pixel differs', frames('rb', 'br'), frames('rb', 'bb'), frames('rb', 'br')[0], '1 px (1:1)'),
            ('the document counted fewer frames', frames('rb', 'br'), frames('rb', 'bb'), frames('rb')[0], '1 px (1:1)'),
            ('the document counted more frames', frames('rb', 'br'), frames('bb', 'br'), frames('rb', 'br', 'rr')[0],
             '1 px (0:1)'),
            ('the reader misreads the original', frames('rb', 'br'), frames('rb', 'bb'), frames('rb', 'bb')[0],
             'misreads the original: 1 px'),
            ('see-through in the original turned opaque', frames('r.'), frames('rb'), frames('rb')[0], '1 px (0:1)'),
            ('an inserted frame is not compared', ([RED + BLUE, None], [10, 10], 0), frames('rb', 'rr'),
             [RED + BLUE, None], '0'),
            ('frames', frames('rb', 'br'), frames('rb'), frames('rb', 'br')[0], 'frames 2 vs 1'),
            ('delays', frames('rb'), ([RED + BLUE], [20], 0), frames('rb')[0], 'delays [10] vs [20]'),
        ]
        for name, want, got, ours, result in cases:
            with self.subTest(name):
                self.assertEqual(compare.differences(want, got, ours), result)


if __name__ == '__main__':
    unittest.main()
