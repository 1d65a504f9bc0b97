"""What will run: the DOS drives, folders and programs a table names, through --drive and a
DOSBox configuration file, in --check and in the editor."""
import os
import subprocess
import unittest

from harness import TAVELO_EDIT, TableFileCase

MTOOLS = {**os.environ, "MTOOLS_SKIP_CHECK": "1"}
TABLE = (b"15,0,0,Games\r\n"
         b"A,P,Doom,C,\\GAMES,DOOM.EXE,\r\n"       # mixed-case host names
         b"B,P,Missing,C,\\GAMES,QUAKE.EXE,\r\n"   # not there
         b"C,P,Commander,C,\\WORK,NC,\r\n"          # only through PATH
         b"D,P,Nowhere,C,\\NOPE,X.EXE,\r\n"        # a missing folder
         b"E,P,Elsewhere,D,\\,X.EXE,\r\n"          # an unmapped drive
         b"F,P,Listing,C,\\,DIR,\r\n"              # an internal command
         b"G,P,Long,C,\\LONG,LONGFI~1.EXE,\r\n"    # a long host name's alias
         b"H,P,Floppy,A,\\,GAME.EXE,\r\n"          # a drive that is a floppy image
         b"I,P,Batch,C,\\TOOLS,GO,\r\n"            # a .BAT
         b"J,P,Words,C,\\WP,WP,\r\n")              # .COM and .EXE side by side
FINDINGS = [
    "menu.tbl:3: C:\\GAMES\\QUAKE.EXE not found (C: is {c})",
    "menu.tbl:4: C:\\WORK\\NC found only in PATH (C:\\UTILS\\NC.EXE)",
    "menu.tbl:5: folder C:\\NOPE not found",
    "menu.tbl:6: D:\\X.EXE: drive D: is not mapped",
    "menu.tbl:8: C:\\LONG\\LONGFI~1.EXE names a ~N alias, which changes when the folder changes",
]


class TreeCase(TableFileCase):
    def setUp(self):
        super().setUp()
        c = self.path("dos")
        for folder in ["Games", "UTILS", "work", "wp", "long", "tools"]:
            os.makedirs(os.path.join(c, folder))
        for name, data in [("Games/Doom.exe", b"MZ"), ("UTILS/NC.EXE", b"MZ"),
                           ("wp/WP.COM", b"x"), ("wp/WP.EXE", b"MZ"), ("tools/go.bat", b"@x"),
                           ("long/longfilename.exe", b"MZ"),
                           ("AUTOEXEC.BAT", b"@ECHO OFF\r\nPATH C:\\UTILS;C:\\DOS\r\n")]:
            with open(os.path.join(c, name), "wb") as f:
                f.write(data)
        floppy = self.path("fd.img")
        subprocess.run(["mkfs.vfat", "-C", floppy, "1440"], check=True, capture_output=True)
        subprocess.run(["mcopy", "-i", floppy, "-", "::GAME.EXE"], input=b"MZ", env=MTOOLS,
                       check=True, capture_output=True)
        self.write("menu.tbl", TABLE)

    def check(self, *args):
        return subprocess.run([TAVELO_EDIT, "--check", *args, "menu.tbl"], cwd=self.dir,
                              capture_output=True, text=True)


class CheckWithDrives(TreeCase):
    def test_drive_options_give_one_line_for_each_row_that_will_not_run(self):
        done = self.check("--drive", "C=dos", "--drive", "a=fd.img")
        self.assertEqual(done.stdout.splitlines(), [f.format(c="dos") for f in FINDINGS])
        self.assertEqual(done.returncode, 1)

    def test_a_dosbox_configuration_gives_the_same_drives(self):
        with open(self.path("dosbox.conf"), "w") as f:
            f.write("[sdl]\nfullscreen=false\n[autoexec]\n# the drives\n"
                    "MOUNT C dos -freesize 100\nimgmount a \"fd.img\" -t floppy\n")
        done = self.check("--dosbox", "dosbox.conf")
        self.assertEqual(done.stdout.splitlines(),
                         [f.format(c=self.path("dos")) for f in FINDINGS])
        self.assertEqual(done.returncode, 1)

    def test_a_drive_option_wins_over_the_configuration(self):
        with open(self.path("dosbox.conf"), "w") as f:
            f.write("[autoexec]\nmount c /nonexistent\nmount d dos\n")
        done = self.check("--dosbox", "dosbox.conf", "--drive", "C=dos", "--drive", "A=fd.img")
        self.assertNotIn("drive D: is not mapped", done.stdout)
        self.assertIn("C:\\GAMES\\QUAKE.EXE not found (C: is dos)", done.stdout)

    def test_without_drives_programs_are_not_looked_for_and_it_says_so_once(self):
        done = self.check()
        self.assertEqual(done.stdout, "")
        self.assertEqual(done.returncode, 0)
        self.assertEqual(done.stderr.count("were not looked for"), 1)

    def test_only_the_folders_on_the_rows_paths_are_read_each_once(self):
        big = self.path("dos/BIG")
        for d in range(50):
            folder = os.path.join(big, f"D{d}")
            os.makedirs(folder)
            for n in range(1000):
                open(os.path.join(folder, f"F{n}.EXE"), "w").close()
        rows = b"".join(b"%c,P,Row %d,C,\\BIG\\D%d,F%d.EXE,\r\n" % (65 + i, i, i % 10, i)
                        for i in range(20))
        self.write("menu.tbl", b"15,0,0,Big\r\n" + rows)
        trace = self.path("trace")
        subprocess.run(["strace", "-f", "-o", trace, "-e", "trace=openat", TAVELO_EDIT, "--check",
                        "--drive", "C=dos", "menu.tbl"], cwd=self.dir, capture_output=True,
                       env={**os.environ, "ASAN_OPTIONS": "detect_leaks=0"})
        folders = [line for line in open(trace) if "O_DIRECTORY" in line and "dos" in line]
        # The root, BIG and its ten folders D0 to D9: 12, of 51 in the tree.
        self.assertLessEqual(len(folders), 12, "".join(folders))


class DriveForms(TreeCase):
    """Drives as DOSBox makes them: ISO images, names alike but for case, what a row holds."""

    def test_a_cd_rom_image_is_a_drive_that_is_looked_into(self):
        disc = self.path("disc")
        os.makedirs(os.path.join(disc, "SETUP"))
        with open(os.path.join(disc, "SETUP", "INSTALL.EXE"), "wb") as f:
            f.write(b"MZ")
        subprocess.run(["genisoimage", "-quiet", "-o", self.path("cd.iso"), disc], check=True,
                       capture_output=True)
        self.write("menu.tbl", b"15,0,0,CD\r\nI,P,Install,D,\\SETUP,INSTALL,\r\n"
                               b"N,P,Nothing,D,\\SETUP,NONE.EXE,\r\n")
        for kind in ["iso", "cdrom"]:
            with self.subTest(kind=kind):
                with open(self.path("dosbox.conf"), "w") as f:
                    f.write(f"[autoexec]\nmount c dos\nimgmount d cd.iso -t {kind}\n")
                done = self.check("--dosbox", "dosbox.conf")
                self.assertEqual(done.stdout.splitlines(), [
                    "menu.tbl:3: D:\\SETUP\\NONE.EXE not found (D: is " + self.path("cd.iso") + ")"])

    def test_names_alike_but_for_case_are_found_as_dosbox_finds_them(self):
        os.makedirs(self.path("two"))
        for name in ["Game.EXE", "GAME.exe"]:  # which one DOSBox calls GAME~1.EXE: the second
            with open(os.path.join(self.path("two"), name), "wb") as f:
                f.write(b"MZ")
        entries = [e for e in os.listdir(self.path("two"))]
        self.write("menu.tbl", b"15,0,0,Two\r\nG,P,Game,C,\\,GAME.EXE,\r\n"
                               b"H,P,Its twin,C,\\,GAME~1.EXE,\r\n")
        done = self.check("--drive", "C=two")
        self.assertEqual(len(entries), 2)
        self.assertEqual(done.stdout.splitlines(), [
            "menu.tbl:3: C:\\GAME~1.EXE names a ~N alias, which changes when the folder changes"])

    def test_what_a_row_and_an_argument_hold_reaches_the_terminal_escaped(self):
        self.write("menu.tbl", b"15,0,0,Hostile\r\nE,P,Escape,C,\\U\x1b[31m,X.EXE,\r\n")
        done = self.check("--drive", "C=dos")
        self.assertNotIn("\x1b", done.stdout)
        self.assertIn("folder C:\\U\\033[31M not found", done.stdout)
        for args in (["--image", "x\x1b[2J.img"], ["--dosbox", "c\x1b[2J.conf"],
                     ["--drive", "C=d\x1b[2J"], ["--partition", "\x1b[2J", "--image", "a"],
                     ["--\x1b[2J"]):
            with self.subTest(args=args):
                done = self.check(*args)
                self.assertEqual(done.returncode, 2)
                self.assertNotIn("\x1b", done.stderr)
                self.assertIn("\\033[2J", done.stderr)

    def test_a_relative_mount_is_taken_from_the_current_folder_and_said_so(self):
        with open(self.path("dosbox.conf"), "w") as f:
            f.write("[autoexec]\nmount c dos\n")
        elsewhere = self.path("elsewhere")
        os.makedirs(os.path.join(elsewhere, "dos", "GAMES"))
        done = subprocess.run([TAVELO_EDIT, "--check", "--dosbox", self.path("dosbox.conf"),
                               self.path("menu.tbl")], cwd=elsewhere, capture_output=True,
                              text=True)
        self.assertIn("(C: is " + os.path.join(elsewhere, "dos") + ")", done.stdout)
        self.assertIn("relative mount folders were taken from the current folder", done.stderr)


class InTheEditor(TreeCase):
    def test_a_change_to_a_missing_program_and_an_add_with_a_repeated_letter_are_said(self):
        self.write("menu.tbl", TABLE.split(b"C,P,Commander")[0])  # rows A and B
        with self.editor("--drive", "C=dos", "--drive", "A=fd.img", "menu.tbl") as t:
            t.wait_for_text("1 operation names a program that is not there: tavelo-edit --check")
            t.keys("c", "Enter")  # Doom
            t.wait_for_text("THE OPERATION")
            for _ in range(4):
                t.keys("Tab")
            t.keys("C-y")
            t.type("DOOM2.EXE")
            t.keys("F10")
            t.wait_for_text("C:\\GAMES\\DOOM2.EXE not found")
            tones = t.text()
            t.keys("Left")  # any key takes it away
            t.wait_for(lambda: "DOOM2.EXE not found" not in t.text(), what="the word gone")
            t.keys("a", "Enter", "b")
            t.wait_for_text("THE OPERATION")
            t.type("A")
            t.keys("Tab")
            t.type("Another")
            t.keys("F10")
            t.wait_for_text("A is also the letter of Doom")
            t.keys("q")
            self.assertEqual(t.wait_exit(), 0)
            del tones
        self.assertIn(b"A,P,Doom,C,\\GAMES,DOOM2.EXE,", self.read("menu.tbl"), "stored all the same")


if __name__ == "__main__":
    unittest.main()
