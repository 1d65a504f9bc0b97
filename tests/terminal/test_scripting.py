"""Editing without a terminal: edits from the command line, JSON, the diff before anything
changes, refusals in place of Q's questions, locks, and many tables in one run."""
import difflib
import json
import os
import signal
import subprocess
import threading
import time
import unittest

from harness import TAVELO_EDIT, TableFileCase, fuse_fat_mount

MTOOLS = {**os.environ, "MTOOLS_SKIP_CHECK": "1"}
TABLE = (b"15,1,1,Games\r\n"
         b"A,P,Doom,C,\\GAMES,DOOM.EXE,\r\n"
         b"B, ,Commander,C,\\NC,NC.EXE,\r\n")
QUAKE = "Q,P,Quake,C,\\GAMES,QUAKE.EXE,-x"


def run(*args, cwd, data=None, env=None):
    """The editor without a terminal: no standard input unless data is given."""
    return subprocess.run([TAVELO_EDIT, *args], cwd=cwd, capture_output=True, timeout=60,
                          input=data, stdin=None if data is not None else subprocess.DEVNULL,
                          env={**os.environ, **(env or {})})


def hold_lock(case, path, seconds=30):
    """Another program's flock lock on path, held once this returns (polled for)."""
    holder = subprocess.Popen(["flock", "-x", "-o", path, "sleep", str(seconds)],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              start_new_session=True)
    case.addCleanup(stop_holder, holder)
    for _ in range(1000):
        if subprocess.run(["flock", "-n", path, "true"]).returncode != 0:
            return holder
        time.sleep(0.005)
    raise AssertionError(f"{path} was never locked")


def stop_holder(holder):
    try:
        os.killpg(holder.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    holder.wait()


def rows(*lines):
    return b"15,1,1,Games\r\n" + b"".join(line.encode() + b"\r\n" for line in lines)


def expected_diff(name, old, new):
    """The unified diff of the two files' lines, CR LF ends dropped as the editor shows them."""
    def lines(data):
        return [line + "\n" for line in data.decode("cp437").split("\r\n")[:-1]]
    diff = difflib.unified_diff(lines(old), lines(new), name, name, lineterm="\n")
    return "".join(line.replace("--- menu.tbl\n", "--- menu.tbl\n", 1) for line in diff).encode()


class EditsOnAFile(TableFileCase):
    def setUp(self):
        super().setUp()
        self.write("menu.tbl", TABLE)

    def edit(self, *args):
        done = run(*args, "menu.tbl", cwd=self.dir)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done

    def test_each_edit_gives_the_table_it_names(self):
        cases = [
            (["--add", QUAKE], rows("A,P,Doom,C,\\GAMES,DOOM.EXE,", "B, ,Commander,C,\\NC,NC.EXE,",
                                    QUAKE)),
            (["--add", QUAKE, "--at", "1"], rows(QUAKE, "A,P,Doom,C,\\GAMES,DOOM.EXE,",
                                                 "B, ,Commander,C,\\NC,NC.EXE,")),
            (["--add", QUAKE, "--after", "a"], rows("A,P,Doom,C,\\GAMES,DOOM.EXE,", QUAKE,
                                                    "B, ,Commander,C,\\NC,NC.EXE,")),
            (["--delete", "A"], rows("B, ,Commander,C,\\NC,NC.EXE,")),
            (["--delete", "#2"], rows("A,P,Doom,C,\\GAMES,DOOM.EXE,")),
            (["--move", "B", "--to", "1"], rows("B, ,Commander,C,\\NC,NC.EXE,",
                                                "A,P,Doom,C,\\GAMES,DOOM.EXE,")),
            (["--set", "B", "pause=Y", "--set", "b", "description=NC 5"],
             rows("A,P,Doom,C,\\GAMES,DOOM.EXE,", "B,P,NC 5,C,\\NC,NC.EXE,")),
            (["--set", "A", "parameters=-warp 1,2"],
             rows("A,P,Doom,C,\\GAMES,DOOM.EXE,-warp 1,2", "B, ,Commander,C,\\NC,NC.EXE,")),
            (["--set", "A", "key=d"], rows("D,P,Doom,C,\\GAMES,DOOM.EXE,",
                                           "B, ,Commander,C,\\NC,NC.EXE,")),
            (["--title", "Arcade", "--colors", "14,4"],
             b"14,4,4,Arcade\r\nA,P,Doom,C,\\GAMES,DOOM.EXE,\r\nB, ,Commander,C,\\NC,NC.EXE,\r\n"),
            (["--ensure", "A,P,Doom II,C,\\GAMES,DOOM2.EXE,"],
             rows("A,P,Doom II,C,\\GAMES,DOOM2.EXE,", "B, ,Commander,C,\\NC,NC.EXE,")),
            (["--ensure", QUAKE], rows("A,P,Doom,C,\\GAMES,DOOM.EXE,",
                                       "B, ,Commander,C,\\NC,NC.EXE,", QUAKE)),
        ]
        for args, table in cases:
            with self.subTest(args=args):
                self.write("menu.tbl", TABLE)
                done = self.edit(*args)
                self.assertEqual(self.read("menu.tbl"), table)
                self.assertRegex(done.stdout, rb"^menu\.tbl: saved \(\d+ changes?\)\n$")

    def test_nothing_to_change_writes_nothing(self):
        before = os.stat(self.path("menu.tbl"))
        for args in (["--ensure", "A,P,Doom,C,\\GAMES,DOOM.EXE,"], ["--set", "A", "pause=Y"],
                     ["--title", "Games"]):
            done = self.edit(*args)
            self.assertEqual(done.stdout, b"menu.tbl: unchanged\n")
        after = os.stat(self.path("menu.tbl"))
        self.assertEqual((after.st_ino, after.st_mtime_ns), (before.st_ino, before.st_mtime_ns))

    def test_the_dry_run_shows_the_diff_and_writes_nothing(self):
        done = run("--dry-run", "--add", QUAKE, "--after", "A", "--delete", "B", "--title",
                   "Ümlaut", "menu.tbl", cwd=self.dir)
        self.assertEqual(done.returncode, 0, done.stderr)
        new = (b"15,1,1,\x9amlaut\r\nA,P,Doom,C,\\GAMES,DOOM.EXE,\r\n" + QUAKE.encode() + b"\r\n")
        diff = expected_diff("menu.tbl", TABLE, new)
        self.assertEqual(done.stdout, diff + b"menu.tbl: not saved (3 changes, --dry-run)\n")
        self.assertEqual(self.read("menu.tbl"), TABLE)
        saved = run("--diff", "--add", QUAKE, "--after", "A", "--delete", "B", "--title",
                    "Ümlaut", "menu.tbl", cwd=self.dir)
        self.assertEqual(saved.stdout, diff + b"menu.tbl: saved (3 changes)\n")
        self.assertEqual(self.read("menu.tbl"), new)

    def test_line_ends_are_shown_where_they_are_not_the_editors(self):
        self.write("menu.tbl", b"15,1,1,Games\nA,P,Doom,C,\\GAMES,DOOM.EXE,\n")
        done = run("--dry-run", "--title", "Games", "--set", "A", "pause=N", "menu.tbl",
                   cwd=self.dir)
        self.assertIn(b"@@ -1,2 +1,2 @@\n-15,1,1,Games [LF]\n-A,P,Doom,C,\\GAMES,DOOM.EXE, [LF]\n"
                      b"+15,1,1,Games\n+A, ,Doom,C,\\GAMES,DOOM.EXE,\n", done.stdout)

    def test_export_then_import_gives_the_table_back_byte_for_byte(self):
        odd = (b"9,2,2,Caf\x82\r\nA,,Empty pause,C,\\X,X.EXE,\r\nb,P,Lower key,,,B.BAT,a,b\r\n"
               b"C,X,Odd flag,D,\\,C.COM,\r\n")
        for table in (TABLE, odd):
            with self.subTest(table=table):
                self.write("menu.tbl", table)
                exported = run("--export", "menu.tbl", cwd=self.dir)
                self.assertEqual(exported.returncode, 0, exported.stderr)
                document = json.loads(exported.stdout)
                self.assertEqual(document["not_kept"], [])
                self.write("other.tbl", b"15,0,0,Else\r\n")
                done = run("--import", "-", "other.tbl", cwd=self.dir, data=exported.stdout)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(self.read("other.tbl"), table)
        self.assertEqual(document["title"], "Café")
        self.assertEqual(document["operations"][0]["pause_field"], "")

    def test_hidden_lines_are_listed_refused_and_dropped_with_yes(self):
        self.write("menu.tbl", TABLE + b"\r\nnotes for the admin\r\n")
        exported = run("--export", "menu.tbl", cwd=self.dir)
        lines = json.loads(exported.stdout)["not_kept"]
        self.assertEqual([(line["line"], line["text"]) for line in lines],
                         [(5, "notes for the admin")])
        self.write("export.json", exported.stdout)
        refused = run("--import", "export.json", "menu.tbl", cwd=self.dir)
        self.assertEqual(refused.returncode, 1)
        self.assertEqual(refused.stderr, b"tavelo-edit: menu.tbl: saving drops or changes 1 line "
                                         b"you have not seen: not saved (--yes saves it all the "
                                         b"same)\n")
        self.assertEqual(refused.stdout, b"")
        self.assertEqual(run("--import", "export.json", "--yes", "menu.tbl",
                             cwd=self.dir).returncode, 0)
        self.assertEqual(self.read("menu.tbl"), TABLE)

    def test_each_bad_value_is_one_line_and_nothing_is_written(self):
        cases = [
            (["--add", "A,P," + "x" * 41], "the description is 41 characters; it takes 40"),
            (["--add", "A,P,Ж"], "Ж is not in code page 437"),
            (["--add", "A,P,Café"], "the description takes é only with --codepage"),
            (["--add", "A,X,Doom"], "the pause field is P, a blank or empty"),
            (["--add", "A,P,Doom,CD"], "the drive is 2 characters; it takes 1"),
            (["--add", "A,P,Doom,1"], "the drive does not take 1"),
            (["--add", "A,P,Doom,C,\\P\tQ"], "the path takes no control character (\\t)"),
            (["--ensure", " ,P,Doom"], "the row needs its command letter"),
            (["--set", "A", "program=VERYLONGNAME.EXE"], "the program is 16 characters"),
            (["--set", "A", "description=a,b"], "the description cannot hold a comma"),
            (["--set", "A", "pause=maybe"], "pause is Y or N"),
            (["--set", "A", "colour=1"], "a field is description, drive"),
            (["--set", "#21", "pause=Y"], "a row number is #1 to #20"),
            (["--move", "A", "--to", "0"], "the place '0' is not 1 to 20"),
            (["--colors", "16,1"], "the foreground is 0 to 15"),
            (["--colors", "1,8"], "the background is 0 to 7"),
            (["--colors", "3,3"], "the foreground and the background are the same"),
            (["--colors", "red"], "the colors are FOREGROUND,BACKGROUND"),
            (["--title", "t" * 66], "the title is 66 characters; it takes 65"),
            (["--import", "nowhere.json"], "cannot read it: No such file or directory"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                done = run(*args, "menu.tbl", cwd=self.dir)
                self.assertEqual(done.returncode, 2)
                lines = done.stderr.decode().splitlines()
                self.assertEqual(len(lines), 2, lines)
                self.assertIn(message, lines[0])
                self.assertTrue(lines[0].startswith("tavelo-edit: " + args[0]), lines[0])
                self.assertEqual(self.read("menu.tbl"), TABLE)
        both = run("--colors", "3,3", "--title", "t" * 66, "menu.tbl", cwd=self.dir)
        self.assertEqual(len(both.stderr.splitlines()), 3, "one line for each fault")

    def test_a_json_table_is_checked_as_the_forms_check(self):
        cases = [
            ("{", "not JSON"),
            ('{"title": "x", "foreground": 3, "background": 3, "operations": []}',
             "colors: the foreground and the background are the same"),
            ('{"title": "x", "foreground": 1, "background": 2, "operations": [{"key": "A", '
             '"descripton": "typo"}]}', "operations[0]: no member is called descripton"),
            ('{"title": "x", "foreground": 1, "background": 2, "operations": [' +
             ", ".join(['{"key": "A"}'] * 21) + "]}", "21 operations; a table holds 20"),
            ('{"title": "x", "foreground": 1, "background": 2, "operations": [{"key": "A", '
             '"path": "a,b"}]}', "operations[0]: the path cannot hold a comma"),
        ]
        for text, message in cases:
            with self.subTest(text=text[:40]):
                done = run("--import", "-", "menu.tbl", cwd=self.dir, data=text.encode())
                self.assertEqual(done.returncode, 2)
                self.assertIn(message, done.stderr.decode())
                self.assertEqual(self.read("menu.tbl"), TABLE)

    def test_what_cannot_be_applied_to_a_table_fails_it_alone(self):
        self.write("b.tbl", rows(*[f"{chr(65 + i)},P,Row {i},C,\\,X.EXE," for i in range(20)]))
        self.write("c.tbl", TABLE)
        done = run("--add", QUAKE, "menu.tbl", "b.tbl", "nowhere/c.tbl", "c.tbl", cwd=self.dir)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stdout, b"menu.tbl: saved (1 change)\nc.tbl: saved (1 change)\n")
        self.assertIn(b"b.tbl: --add 'Q,P,Quake,C,\\GAMES,QUAKE.EXE,-x': the table holds 20 "
                      b"operations already: not saved", done.stderr)
        self.assertIn(b"cannot lock nowhere", done.stderr)
        missing = run("--delete", "Z", "menu.tbl", cwd=self.dir)
        self.assertEqual(missing.returncode, 1)
        self.assertIn(b"no operation has the command letter Z", missing.stderr)

    def test_many_tables_in_one_run_answer_in_the_order_named(self):
        names = []
        for i in range(40):
            name = f"t{i:02d}.tbl"
            # Every seventh table holds 20 rows already: it fails, the others are saved.
            rows_ = 20 if i % 7 == 3 else 2
            self.write(name, rows(*[f"{chr(65 + r)},P,Row,C,\\,X.EXE," for r in range(rows_)]))
            names.append(name)
        done = run("--add", QUAKE, *names, cwd=self.dir)
        self.assertEqual(done.returncode, 1)
        expected = [f"{name}: saved (1 change)" for i, name in enumerate(names) if i % 7 != 3]
        self.assertEqual(done.stdout.decode().splitlines(), expected)
        failed = [line for line in done.stderr.decode().splitlines()]
        self.assertEqual([line.split(":")[1].strip() for line in failed],
                         [name for i, name in enumerate(names) if i % 7 == 3])
        for i, name in enumerate(names):
            self.assertEqual(self.read(name).endswith(QUAKE.encode() + b"\r\n"), i % 7 != 3)

    def test_usage_errors(self):
        cases = [
            (["--to", "1", "menu.tbl"], "--to 1 follows no --move"),
            (["--move", "A", "menu.tbl"], "needs --to N"),
            (["--at", "1", "menu.tbl"], "--at 1 follows no --add or --ensure"),
            (["--dry-run", "menu.tbl"], "--dry-run needs an edit"),
            (["--export", "--delete", "A", "menu.tbl"], "--export cannot be used with edits"),
            (["--delete", "A"], "edits need a table file"),
            (["--set", "A"], "option '--set' requires two arguments"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                done = run(*args, cwd=self.dir)
                self.assertEqual(done.returncode, 2)
                self.assertIn(message, done.stderr.decode())


class Refusals(TableFileCase):
    def test_each_question_of_q_is_a_refusal_and_yes_answers_it(self):
        def read_only(path):
            os.chmod(path, 0o444)

        def hidden_line(path):
            with open(path, "ab") as f:
                f.write(b"\r\nafter the end\r\n")

        cases = [(read_only, "menu.tbl is read-only: not saved"),
                 (hidden_line, "saving drops or changes 1 line you have not seen")]
        for spoil, message in cases:
            with self.subTest(message):
                path = self.write("menu.tbl", TABLE)
                os.chmod(path, 0o644)
                spoil(path)
                before = self.read("menu.tbl")
                done = run("--add", QUAKE, "menu.tbl", cwd=self.dir)
                self.assertEqual(done.returncode, 1)
                self.assertIn(message, done.stderr.decode())
                self.assertEqual(self.read("menu.tbl"), before)
                self.assertEqual(run("--add", QUAKE, "--yes", "menu.tbl",
                                     cwd=self.dir).returncode, 0)
                self.assertTrue(self.read("menu.tbl").endswith(QUAKE.encode() + b"\r\n"))

    def test_a_directory_is_refused_even_with_yes(self):
        os.mkdir(self.path("menu.tbl"))
        done = run("--add", QUAKE, "--yes", "menu.tbl", cwd=self.dir)
        self.assertEqual(done.returncode, 1)
        self.assertIn(b"not saved", done.stderr)

    def test_an_image_another_program_holds_is_a_refusal(self):
        image = self.path("fd.img")
        subprocess.run(["mkfs.vfat", "-C", image, "1440"], check=True, capture_output=True)
        subprocess.run(["mcopy", "-i", image, "-", "::TAVELO.TBL"], input=TABLE, env=MTOOLS,
                       check=True)
        holder = hold_lock(self, image)
        done = run("--add", QUAKE, "--image", "fd.img", cwd=self.dir)
        self.assertIn(b"fd.img is in use by another program: not saved", done.stderr)
        stop_holder(holder)
        self.assertEqual(run("--add", QUAKE, "--image", "fd.img", cwd=self.dir).returncode, 0)
        saved = subprocess.run(["mcopy", "-i", image, "::TAVELO.TBL", "-"], env=MTOOLS,
                               capture_output=True, check=True).stdout
        self.assertTrue(saved.endswith(QUAKE.encode() + b"\r\n"))


class Media(TableFileCase):
    def test_edits_on_a_fuse_fat_mount_and_in_an_image(self):
        image = self.path("fd.img")
        subprocess.run(["mkfs.vfat", "-C", image, "1440"], check=True, capture_output=True)
        subprocess.run(["mcopy", "-i", image, "-", "::TAVELO.TBL"], input=TABLE, env=MTOOLS,
                       check=True)
        done = run("--image", "fd.img", "--set", "A", "path=\\DOOM", "--ensure", QUAKE,
                   cwd=self.dir)
        self.assertEqual(done.stdout, b"fd.img:\\TAVELO.TBL: saved (2 changes)\n", done.stderr)
        with fuse_fat_mount(image, self.path("mnt")) as mount:
            moved = run("--move", "Q", "--to", "1", "TAVELO.TBL", cwd=mount)
            self.assertEqual(moved.returncode, 0, moved.stderr)
            self.assertEqual(os.listdir(mount), ["TAVELO.TBL"], "no second file")
        saved = subprocess.run(["mcopy", "-i", image, "::TAVELO.TBL", "-"], env=MTOOLS,
                               capture_output=True, check=True).stdout
        self.assertEqual(saved, rows(QUAKE, "A,P,Doom,C,\\DOOM,DOOM.EXE,",
                                     "B, ,Commander,C,\\NC,NC.EXE,"))


class Locking(TableFileCase):
    def test_runs_at_once_on_one_table_are_each_applied(self):
        self.write("menu.tbl", TABLE)
        letters = "CDEFGHIJKLMNOPQR"
        runs = [subprocess.Popen([TAVELO_EDIT, "--ensure", f"{k},P,Row {k},C,\\,{k}.EXE,",
                                  "menu.tbl"], cwd=self.dir, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
                for k in letters]
        for process in runs:
            out, err = process.communicate(timeout=60)
            self.assertEqual(process.returncode, 0, err)
            self.assertEqual(out, b"menu.tbl: saved (1 change)\n")
        table = self.read("menu.tbl")
        for k in letters:
            self.assertIn(f"{k},P,Row {k},C,\\,{k}.EXE,\r\n".encode(), table)
        self.assertEqual(table.count(b"\r\n"), 3 + len(letters))

    def test_a_second_run_waits_for_the_first(self):
        self.write("menu.tbl", TABLE)
        holder = hold_lock(self, self.path("menu.tbl"), seconds=0.5)
        started = time.monotonic()
        done = run("--add", QUAKE, "menu.tbl", cwd=self.dir)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertGreater(time.monotonic() - started, 0.2, "it waited")


if __name__ == "__main__":
    unittest.main()
