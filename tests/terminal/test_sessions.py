"""No edit lost: a hang-up or an ending signal keeps the session, the next start offers it back,
W writes elsewhere, Q asks before dropping what the user never saw, a save keeps the access
list."""
import os
import re
import signal
import stat
import subprocess
import time
import unittest

from harness import TAVELO_EDIT, TableFileCase

OLD = b"15,0,0,Old menu\r\nO,P,Old one,,,OLD.EXE,\r\nS, ,Old two,,,TWO.EXE,\r\n"
OLD_AFTER_D = b"15,0,0,Old menu\r\nS, ,Old two,,,TWO.EXE,\r\n"
NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]


def wait_for_file(path, timeout=10.0):
    deadline = time.monotonic() + timeout
    while not os.path.exists(path) and time.monotonic() < deadline:
        time.sleep(0.02)
    return os.path.exists(path)


class SessionCase(TableFileCase):
    def setUp(self):
        super().setUp()
        os.chmod(self.dir, 0o777)

    def start_and_delete(self, *args, **kw):
        t = self.editor(*args, **kw)
        self.addCleanup(t.close)
        t.wait_for_text("Old one")
        t.keys("d", "Enter")
        t.wait_for(lambda: "Old one" not in t.text(), what="the row deleted")
        return t


class KeptWhenEndedFromOutside(SessionCase):
    def test_a_hang_up_a_term_and_a_closed_terminal_keep_the_changes_beside_the_table(self):
        for how in ["SIGHUP", "SIGTERM", "closed terminal"]:
            with self.subTest(how=how):
                for entry in os.listdir(self.dir):
                    os.unlink(self.path(entry))
                os.chmod(self.write("menu.tbl", OLD), 0o640)
                t = self.start_and_delete("menu.tbl")
                if how == "closed terminal":
                    t.tmux("kill-server")
                else:
                    os.kill(t.program_pid(), getattr(signal, how))
                    status = 128 + getattr(signal, how)
                    self.assertEqual(t.wait_exit(), status)
                    self.assertIn("the changes were kept in menu.tbl.save", t.text())
                self.assertTrue(wait_for_file(self.path("menu.tbl.save")), how)
                time.sleep(0.2)  # written whole before the process ends; let it end
                self.assertEqual(self.read("menu.tbl"), OLD)
                self.assertEqual(self.read("menu.tbl.save"), OLD_AFTER_D)
                self.assertEqual(stat.S_IMODE(os.stat(self.path("menu.tbl.save")).st_mode), 0o640)

    def test_a_copy_already_there_is_kept_and_the_next_one_numbered(self):
        self.write("menu.tbl.save", b"an older copy")
        earlier = time.time() - 60
        os.utime(self.path("menu.tbl.save"), (earlier, earlier))
        self.write("menu.tbl", OLD)
        t = self.start_and_delete("menu.tbl")
        os.kill(t.program_pid(), signal.SIGTERM)
        self.assertEqual(t.wait_exit(), 128 + signal.SIGTERM)
        self.assertEqual(self.read("menu.tbl.save"), b"an older copy")
        self.assertEqual(self.read("menu.tbl.save.1"), OLD_AFTER_D)

    def test_without_changes_nothing_is_written(self):
        self.write("menu.tbl", OLD)
        t = self.editor("menu.tbl")
        self.addCleanup(t.close)
        t.wait_for_text("Old one")
        os.kill(t.program_pid(), signal.SIGTERM)
        self.assertEqual(t.wait_exit(), 128 + signal.SIGTERM)
        self.assertEqual(sorted(os.listdir(self.dir)), ["menu.tbl"])

    def test_a_folder_that_cannot_take_the_copy_sends_it_to_the_state_folder(self):
        tables = self.path("tables")
        os.mkdir(tables, 0o755)  # root's: the second user cannot write here
        os.chmod(self.write("tables/menu.tbl", OLD), 0o644)
        state = self.path("state")
        os.mkdir(state)
        os.chmod(state, 0o777)
        t = self.start_and_delete(*NOBODY[1:], TAVELO_EDIT, "menu.tbl", program=NOBODY[0],
                                  cwd=tables, env={"XDG_STATE_HOME": state})
        os.kill(t.program_pid(), signal.SIGHUP)
        self.assertEqual(t.wait_exit(), 128 + signal.SIGHUP)
        kept = os.path.join(state, "tavelo-edit",
                            tables.replace("%", "%25").replace("/", "%2F") + "%2Fmenu.tbl.save")
        self.assertTrue(os.path.exists(kept), t.text())
        with open(kept, "rb") as f:
            self.assertEqual(f.read(), OLD_AFTER_D)
        self.assertIn("the changes were kept in " + state, t.text().replace("\n", ""))
        self.assertEqual(sorted(os.listdir(tables)), ["menu.tbl"])


class Recovery(SessionCase):
    QUESTION = "menu.tbl.save holds changes that were not saved: use them? (Y/N)"

    def test_n_keeps_the_copy_and_y_uses_it_until_q_saves(self):
        self.write("menu.tbl", OLD)
        self.write("menu.tbl.save", OLD_AFTER_D)
        later = time.time() + 5
        os.utime(self.path("menu.tbl.save"), (later, later))
        with self.editor("menu.tbl") as t:
            t.wait_for_text(self.QUESTION)
            t.keys("n")
            t.wait_for_text("Old one")
            t.keys("Escape")
            self.assertEqual(t.wait_exit(), 0, "nothing changed: no question")
        self.assertEqual(self.read("menu.tbl.save"), OLD_AFTER_D, "asked again next time")
        done = subprocess.run([TAVELO_EDIT, "--check", "menu.tbl"], cwd=self.dir,
                              capture_output=True, text=True)
        self.assertIn("menu.tbl: menu.tbl.save holds changes that were not saved", done.stdout)
        with self.editor("menu.tbl") as t:
            t.wait_for_text(self.QUESTION)
            t.keys("y")
            t.wait_for(lambda: "Old one" not in t.text() and "Old two" in t.text(),
                       what="the copy's table")
            t.keys("Escape")
            t.wait_for_text("Discard the changes? (Y/N/V)")  # the copy counts as a change
            t.keys("n")
            t.wait_for_text("(A,C,D,T,Q)")
            t.keys("q")
            self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(self.read("menu.tbl"), OLD_AFTER_D)
        self.assertEqual(sorted(os.listdir(self.dir)), ["menu.tbl"], "the used copy is gone")

    def test_a_copy_older_than_the_table_is_not_offered(self):
        self.write("menu.tbl.save", OLD_AFTER_D)
        earlier = time.time() - 60
        os.utime(self.path("menu.tbl.save"), (earlier, earlier))
        self.write("menu.tbl", OLD)
        with self.editor("menu.tbl") as t:
            t.wait_for_text("Old one")
            self.assertNotIn("use them?", t.text())
            t.keys("Escape")
            self.assertEqual(t.wait_exit(), 0)


    def newer(self, name, seconds=5):
        later = time.time() + seconds
        os.utime(self.path(name), (later, later))

    def test_every_copy_is_offered_one_after_the_other(self):
        self.write("menu.tbl", OLD)
        second = OLD_AFTER_D.replace(b"Old two", b"New two")
        self.write("menu.tbl.save", OLD_AFTER_D)
        self.write("menu.tbl.save.1", second)
        self.newer("menu.tbl.save", 5)
        self.newer("menu.tbl.save.1", 10)
        with self.editor("menu.tbl") as t:
            t.wait_for_text("menu.tbl.save.1 holds changes that were not saved: use them? (Y/N)")
            t.keys("n")
            t.wait_for_text(self.QUESTION)
            t.keys("y")
            t.wait_for(lambda: "Old one" not in t.text() and "Old two" in t.text(),
                       what="the copy's table")
            t.keys("q")
            self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(self.read("menu.tbl"), OLD_AFTER_D)
        # The other copy is still offered, under the number the used one left free.
        self.assertEqual(sorted(os.listdir(self.dir)), ["menu.tbl", "menu.tbl.save"])
        self.assertEqual(self.read("menu.tbl.save"), second)
        self.newer("menu.tbl.save", 20)
        with self.editor("menu.tbl") as t:
            t.wait_for_text(self.QUESTION)
            t.keys("y")
            t.wait_for_text("New two")
            t.keys("q")
            self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(self.read("menu.tbl"), second)
        self.assertEqual(sorted(os.listdir(self.dir)), ["menu.tbl"])

    def test_what_is_no_copy_of_ones_own_is_named_and_left_alone(self):
        hostile = b"15,0,0,Menu\r\nF,P,Format,C,\\,FORMAT.COM,C: /Q\r\n"
        cases = {
            "another user's": ("it", "another user made it"),
            "a symbolic link": ("link", "it is a symbolic link"),
            "a FIFO": ("fifo", "it is not a regular file"),
            "larger than any table": ("large", "it is larger than any table"),
            "not what the editor writes": ("text", "it is not a copy tavelo-edit wrote"),
        }
        for what, (kind, said) in cases.items():
            with self.subTest(what=what):
                for entry in os.listdir(self.dir):
                    os.unlink(self.path(entry))
                self.write("menu.tbl", OLD)
                copy = self.path("menu.tbl.save")
                if kind == "it":
                    self.write("menu.tbl.save", hostile)
                    os.chown(copy, 65534, 65534)
                elif kind == "link":
                    self.write("target.tbl", hostile)
                    os.symlink("target.tbl", copy)
                elif kind == "fifo":
                    os.mkfifo(copy)
                elif kind == "large":
                    self.write("menu.tbl.save", OLD + b"X, ,Pad,,,P.EXE," + b"p" * 9000 + b"\r\n")
                else:
                    self.write("menu.tbl.save", b"15,0,0,Menu\r\nF,P,Format,  ,,F.COM,\r\n\r\n")
                if kind != "fifo":
                    os.utime(copy, (time.time() + 5, time.time() + 5), follow_symlinks=False)
                with self.editor("menu.tbl") as t:
                    t.wait_for_text("menu.tbl.save was left alone: " + said)
                    self.assertNotIn("use them?", t.text())
                    self.assertIn("Old one", t.text())
                    t.keys("Escape")
                    self.assertEqual(t.wait_exit(), 0)
                self.assertTrue(os.path.lexists(copy), "left where it was")

    def test_copies_of_two_tables_never_share_a_name_in_the_state_folder(self):
        state = self.path("state")
        names = []
        for folder in ["a/x%/%y", "a/x%%/y"]:
            tables = self.path(folder)
            os.makedirs(tables)
            os.chmod(self.write(folder + "/t.tbl", OLD), 0o644)
            os.chmod(tables, 0o555)  # the copy cannot go beside the table
            t = self.start_and_delete(*NOBODY[1:], TAVELO_EDIT, "t.tbl", program=NOBODY[0],
                                      cwd=tables, env={"XDG_STATE_HOME": state})
            os.kill(t.program_pid(), signal.SIGHUP)
            self.assertEqual(t.wait_exit(), 128 + signal.SIGHUP)
            names = sorted(os.listdir(os.path.join(state, "tavelo-edit")))
        self.assertEqual(len(names), 2, names)
        self.assertNotIn(".save.1", " ".join(names), "two names, not one numbered twice")


class WriteElsewhere(SessionCase):
    def test_w_writes_to_the_path_typed_and_q_saves_there_afterwards(self):
        self.write("menu.tbl", OLD)
        t = self.editor("nowhere/menu.tbl")
        self.addCleanup(t.close)
        t.wait_for_text("(A,C,D,T,Q)")
        t.keys("q")
        t.wait_for_text("Not saved: cannot create a file in nowhere")
        self.assertIn("W writes the table to another file", t.text())
        t.keys("w")
        t.wait_for_text("Write to")
        self.assertIn("nowhere/menu.tbl", t.text(), "the field holds the table's path")
        t.keys("C-y")
        t.type("other.tbl")
        t.keys("Enter")
        t.wait_for_text("Written to other.tbl")
        saved = self.read("other.tbl")
        self.assertTrue(saved.startswith(b"15,0,0,TAVELO\r\n"), saved)
        t.keys("d", "Enter")
        t.wait_for(lambda: "Database" not in t.text(), what="the row deleted")
        t.keys("q")
        self.assertEqual(t.wait_exit(), 0)
        self.assertNotIn(b"Database", self.read("other.tbl"), "Q saved to the new path")

    def test_w_asks_before_replacing_another_file(self):
        self.write("menu.tbl", OLD)
        self.write("other.tbl", b"keep me\r\n")
        t = self.start_and_delete("menu.tbl")
        t.keys("w")
        t.wait_for_text("Write to")
        t.keys("C-y")
        t.type("other.tbl")
        t.keys("Enter")
        t.wait_for_text("other.tbl exists: replace it? (Y/N)")
        t.keys("n")
        t.wait_for_text("(A,C,D,T,Q)")
        self.assertEqual(self.read("other.tbl"), b"keep me\r\n")
        t.keys("Escape")
        t.wait_for_text("Discard the changes?")
        t.keys("y")
        self.assertEqual(t.wait_exit(), 0)


def rows(count):
    return b"".join(b"K,P,Row %d,,,P.EXE,\r\n" % i for i in range(count))


class NothingHiddenIsDestroyed(SessionCase):
    HOSTILE = [
        ("CR CR LF line ends", b"15,0,0,T\r\r\nA,P,a,,,A.EXE,\r\r\nB,P,b,,,B.EXE,\r\r\n"),
        ("a blank line after row 2", b"15,0,0,T\r\n" + rows(2) + b"\r\n" + rows(3)),
        ("a line starting with TAB", b"15,0,0,T\r\n" + rows(2) + b"\tX,P,x,,,,\r\n" + rows(3)),
        ("10,000 rows", b"15,0,0,T\r\n" + rows(10000)),
        ("a 21st row", b"15,0,0,T\r\n" + rows(21)),
        ("a UTF-8 byte-order mark", b"\xef\xbb\xbf7,1,1,T\r\n" + rows(2)),
        ("NUL inside a field", b"15,0,0,T\r\nA,P,Da\x00ta,,,A.EXE,\r\n"),
        ("an over-long field", b"15,0,0,T\r\nA,P," + b"d" * 50 + b",,,A.EXE,\r\n"),
        ("a row that ends early", b"15,0,0,T\r\nA,P,Desc only\r\n"),
        ("a file that is not a table", b"@echo off\r\nPATH C:\\DOS;C:\\UTILS\r\nMENU\r\n"),
    ]

    def test_each_hostile_table_is_named_at_start_asked_at_q_and_kept_after_n(self):
        for name, data in self.HOSTILE:
            with self.subTest(name=name):
                self.write("menu.tbl", data)
                with self.editor("menu.tbl") as t:
                    found = t.wait_for(
                        lambda: re.search(r"menu\.tbl: (\d+) lines? will change when saved: "
                                          r"tavelo-edit --check menu\.tbl", t.text()),
                        what="the start's word")
                    count = re.search(r"menu\.tbl: (\d+) lines? will change", t.text()).group(1)
                    t.keys("q")
                    t.wait_for_text(f"saving drops or changes {count} line")
                    self.assertIn("you have not seen: replace", t.text())
                    t.keys("n")
                    t.wait_for_text("(A,C,D,T,Q)")
                    t.keys("Escape")
                    self.assertEqual(t.wait_exit(), 0)
                self.assertEqual(self.read("menu.tbl"), data, "byte for byte")
                del found

    def test_line_ends_alone_ask_nothing(self):
        self.write("menu.tbl", OLD.replace(b"\r\n", b"\n"))
        with self.editor("menu.tbl") as t:
            t.wait_for_text("Old one")
            self.assertNotIn("will change", t.text())
            t.keys("q")
            self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(self.read("menu.tbl"), OLD)


class AccessKept(SessionCase):
    def test_a_save_keeps_the_access_list_and_never_widens_the_group(self):
        path = self.write("menu.tbl", OLD)
        os.chmod(path, 0o640)
        subprocess.run(["setfacl", "-m", "u:nobody:rw", path], check=True)
        subprocess.run(["setfattr", "-n", "user.origin", "-v", "dos", path], check=True)
        before = subprocess.run(["getfacl", "-c", path], capture_output=True, text=True).stdout
        t = self.start_and_delete("menu.tbl")
        t.keys("q")
        self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(self.read("menu.tbl"), OLD_AFTER_D)
        after = subprocess.run(["getfacl", "-c", path], capture_output=True, text=True).stdout
        self.assertEqual(after, before)
        self.assertIn("user:nobody:rw-", after)
        self.assertIn("group::r--", after, "the owning group gains nothing")
        attribute = subprocess.run(["getfattr", "--only-values", "-n", "user.origin", path],
                                   capture_output=True, text=True).stdout
        self.assertEqual(attribute, "dos")


if __name__ == "__main__":
    unittest.main()
