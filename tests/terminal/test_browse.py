"""Choosing a row's program from the DOS drives (F2, Ctrl-O), and V: what the save changes."""
import os
import subprocess
import unittest

from harness import TableFileCase

MTOOLS = {**os.environ, "MTOOLS_SKIP_CHECK": "1"}
TABLE = b"15,1,1,Games\r\nA,P,Doom,C,\\GAMES,DOOM.EXE,\r\n"
KEYS_ROW = "Enter opens or takes it  Backspace goes up  letters jump  Esc changes nothing"


def list_rows(t):
    """The entries the browser's frame shows, in order."""
    rows = []
    for line in t.lines()[5:21]:
        inside = line[20:60].strip() if len(line) > 20 else ""
        if inside:
            rows.append(inside)
    return rows


class Browsing(TableFileCase):
    def setUp(self):
        super().setUp()
        self.write("menu.tbl", TABLE)
        for folder in ["dos/GAMES", "dos/games2", "dos/UTILS"]:
            os.makedirs(self.path(folder))
        for name in ["GAMES/DOOM.EXE", "GAMES/quake.exe", "GAMES/readme.txt",
                     "GAMES/longfilename.exe", "UTILS/NC.EXE", "go.bat"]:
            self.write("dos/" + name, b"MZ")

    def add_form(self, t, field_tabs=2):
        t.wait_for_text("Doom")
        t.keys("a", "Enter")
        t.wait_for_text("(A)bove or (B)elow")
        t.keys("b")
        t.wait_for_text("THE OPERATION")
        t.keys(*["Tab"] * field_tabs)

    def test_a_folder_drive_fills_the_fields_exactly(self):
        with self.editor("--drive", "C=dos", "menu.tbl") as t:
            self.add_form(t)
            t.keys("F2")
            t.wait_for_text("CHOOSE A PROGRAM")
            self.assertEqual(t.lines()[3][20:60].strip(), "C:\\")
            self.assertEqual(list_rows(t), ["..", "GAMES         <DIR>",
                                            "GAMES2        <DIR>", "UTILS         <DIR>",
                                            "GO.BAT"])
            self.assertIn(KEYS_ROW, t.lines()[23])
            t.type("gam")
            t.keys("Enter")
            t.wait_for_text("C:\\GAMES")
            self.assertEqual(list_rows(t), ["..", "DOOM.EXE", "LONGFI~1.EXE",
                                            "QUAKE.EXE"], "programs only, as DOS names them")
            t.type("q")
            t.keys("Enter")
            t.wait_for_text("THE OPERATION")
            t.wait_for_text("[\\GAMES ")
            self.assertIn("[QUAKE.EXE   ]", t.text())
            t.keys("F10")
            t.wait_for_text("(Q)uit")
            t.keys("q")
            self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(self.read("menu.tbl"), TABLE + b"\r\n".join(
            [b" ,P,GAMES,C,\\GAMES,QUAKE.EXE,"]) + b"\r\n")

    def test_esc_and_backspace_and_the_opening_folder(self):
        with self.editor("--drive", "C=dos", "menu.tbl") as t:
            t.wait_for_text("Doom")
            t.keys("c", "Enter")
            t.wait_for_text("THE OPERATION")
            t.keys("Tab", "Tab", "Tab", "C-o")  # the path field: \GAMES
            t.wait_for_text("C:\\GAMES")
            t.keys("BSpace")
            t.wait_for_text("C:\\ ")
            t.keys("BSpace")
            t.wait_for(lambda: "Drives" in t.text(), what="the drive letters")
            self.assertIn("C:", list_rows(t)[0])
            t.keys("Escape")
            t.wait_for_text("THE OPERATION")
            self.assertIn("[DOOM.EXE    ]", t.text(), "Esc changes nothing")
            t.keys("F10")
            t.wait_for_text("(Q)uit")
            t.keys("q")
            self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(self.read("menu.tbl"), TABLE)

    def test_an_image_drive_and_no_drive_at_all(self):
        image = self.path("fd.img")
        subprocess.run(["mkfs.vfat", "-C", image, "1440"], check=True, capture_output=True)
        for command in (["mcopy", "-i", image, "-", "::TAVELO.TBL"],
                        ["mmd", "-i", image, "::GAMES"],
                        ["mcopy", "-i", image, "-", "::GAMES/ZORK.COM"]):
            subprocess.run(command, input=TABLE, env=MTOOLS, check=True)
        with self.editor("--image", "fd.img") as t:
            self.add_form(t, field_tabs=4)
            t.keys("F2")
            t.wait_for_text("CHOOSE A PROGRAM")
            t.wait_for_text("Drives")  # the form's drive, C:, is none
            self.assertTrue(list_rows(t)[0].startswith("A:"), "the floppy image is A:")
            self.assertTrue(list_rows(t)[0].endswith("fd.img (image)"))
            t.keys("Enter")
            t.wait_for_text("A:\\ ")
            self.assertEqual(list_rows(t)[0:2], ["..", "GAMES         <DIR>"])
            t.keys("Down", "Enter")
            t.wait_for_text("A:\\GAMES")
            t.keys("End", "Enter")
            t.wait_for_text("►ZORK.COM    ◄")  # the program field, still the current one
            self.assertIn(" [A] ", t.text())
            self.assertIn(" [\\GAMES  ", t.text())
            t.keys("Escape")
            t.wait_for_text("(Q)uit")
            t.keys("Escape", "y")
            t.wait_exit()
        with self.editor("menu.tbl") as t:
            self.add_form(t)
            t.keys("F2")
            t.wait_for_text("No DOS drives to choose from: --drive X=PATH or --dosbox CONF")
            self.assertIn("THE OPERATION", t.text())
            t.keys("Escape")
            t.wait_for_text("(Q)uit")
            t.keys("Escape", "y")
            t.wait_exit()

    def test_a_folder_of_ten_thousand_entries_opens_and_scrolls(self):
        big = self.path("dos/BIG")
        os.makedirs(big)
        for i in range(10000):
            open(os.path.join(big, f"P{i:05d}.EXE"), "wb").close()
        with self.editor("--drive", "C=dos", "menu.tbl") as t:
            self.add_form(t)
            t.keys("F2")
            t.wait_for_text("BIG")
            t.type("b")
            t.keys("Enter")
            t.wait_for_text("P00000.EXE")
            t.keys("End")
            t.wait_for_text("P09999.EXE")
            self.assertEqual(len(list_rows(t)), 16, "a screenful of entries")
            t.keys("PageUp")
            t.wait_for(lambda: "P09999.EXE" not in t.text(), what="a page up")
            t.type("P0500")
            t.wait_for_text("P05000.EXE")
            t.keys("Enter")
            t.wait_for_text("[P05000.EXE  ]")
            t.keys("Escape")
            t.wait_for_text("(Q)uit")
            t.keys("Escape", "y")
            t.wait_exit()


class SeeingTheDifference(TableFileCase):
    def test_v_at_the_changed_on_disk_question_marks_the_lines(self):
        self.write("menu.tbl", TABLE + b"B,P,Quake,C,\\Q,QUAKE.EXE,\r\n")
        with self.editor("menu.tbl") as t:
            t.wait_for_text("Quake")
            t.keys("t")
            t.wait_for_text("Title")
            t.keys("C-y")
            t.type("Arcade")
            t.keys("Enter", "Escape")  # the title kept, the colors left
            t.wait_for_text("Arcade")
            self.write("menu.tbl", TABLE + b"C,P,Commander,C,\\NC,NC.EXE,\r\n")
            t.keys("q")
            t.wait_for_text("menu.tbl changed since it was read: replace it? (Y/N/V)")
            t.keys("v")
            t.wait_for_text("WHAT THE SAVE CHANGES")
            lines = [line.rstrip() for line in t.lines()[2:10]]
            self.assertEqual(lines[:6], ["@@ -1,3 +1,3 @@", "-15,1,1,Games", "+15,1,1,Arcade",
                                         " A,P,Doom,C,\\GAMES,DOOM.EXE,",
                                         "-C,P,Commander,C,\\NC,NC.EXE,",
                                         "+B,P,Quake,C,\\Q,QUAKE.EXE,"])
            t.keys("x")
            t.wait_for_text("changed since it was read: replace it? (Y/N/V)")
            t.keys("n")
            t.wait_for_text("(Q)uit")
            t.keys("Escape")
            t.wait_for_text("Discard the changes? (Y/N/V)")
            t.keys("y")
            self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(self.read("menu.tbl"), TABLE + b"C,P,Commander,C,\\NC,NC.EXE,\r\n")

    def test_v_at_the_hidden_lines_question_shows_what_goes(self):
        self.write("menu.tbl", TABLE + b"\r\nnotes\nmore notes\r\n")
        with self.editor("menu.tbl") as t:
            t.wait_for_text("Doom")
            t.keys("q")
            t.wait_for(lambda: "you have not seen: replace it? (Y/N/V)" in " ".join(t.text().split()),
                       what="the hidden lines question")
            t.keys("V")
            t.wait_for_text("WHAT THE SAVE CHANGES")
            lines = [line.rstrip() for line in t.lines()[2:8]]
            self.assertEqual(lines, ["@@ -1,5 +1,2 @@", " 15,1,1,Games",
                                     " A,P,Doom,C,\\GAMES,DOOM.EXE,", "-", "-notes [LF]",
                                     "-more notes"])
            t.keys("Enter")
            t.wait_for_text("(Y/N/V)")
            t.keys("y")
            self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(self.read("menu.tbl"), TABLE)


if __name__ == "__main__":
    unittest.main()
