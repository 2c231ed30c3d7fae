# The Chromium reader's answer pipe, without a browser: a read that timed out
# leaves no reader behind, and the next answer reaches the next read whole.
import os, sys, threading, time, unittest
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chromium_gif


class MessagesTest(unittest.TestCase):
    def setUp(self):
        self.r, self.w = os.pipe()
        self.addCleanup(os.close, self.r)
        self.addCleanup(os.close, self.w)

    def test_a_timed_out_read_leaves_the_next_answer_to_the_next_read(self):
        threads = threading.active_count()
        messages = chromium_gif.Messages(self.r, 0.2)
        with self.assertRaises(RuntimeError):
            messages.read()
        self.assertEqual(threading.active_count(), threads, 'a reader is left running')
        os.write(self.w, b'{"id": 1}\0')
        self.assertEqual(messages.read(), {'id': 1})

    def test_answers_split_and_joined_arrive_one_by_one(self):
        messages = chromium_gif.Messages(self.r, 5)
        # One answer in two writes, the second carrying the start of the next.
        def later():
            time.sleep(0.05)
            os.write(self.w, b'"x": 2}\0{"id"')
            time.sleep(0.05)
            os.write(self.w, b': 3}\0')
        os.write(self.w, b'{"id": 2, ')
        t = threading.Thread(target=later)
        t.start()
        self.assertEqual(messages.read(), {'id': 2, 'x': 2})
        self.assertEqual(messages.read(), {'id': 3})
        t.join()

    def test_a_closed_pipe_fails_at_once(self):
        os.close(self.w)
        self.w = os.dup(self.r)  # keeps the cleanup's close valid
        messages = chromium_gif.Messages(self.r, 30)
        start = time.monotonic()
        with self.assertRaises(RuntimeError):
            messages.read()
        self.assertLess(time.monotonic() - start, 5)


if __name__ == '__main__':
    unittest.main()
