"""Code pages: a table in the letters of the machine it is for, shown, typed and saved as that
machine's bytes; code page 437 as it always was."""
import os
import subprocess
import unittest

from harness import TAVELO_EDIT, TableFileCase, cp437

MTOOLS = {**os.environ, "MTOOLS_SKIP_CHECK": "1"}

# One description in each code page's own letters, with the title framed above it.
TABLES = [
    (850, "Árbol ã Õ ß"),
    (866, "Меню"),
    (737, "Μενού"),
    (852, "Łódź"),
]


def table_in(page, description, key=b"A"):
    return (b"15,0,0,Menu\r\n" + key + b",P," + description.encode(f"cp{page}") +
            b",C,\\,X.EXE,\r\n")


def run_editor(*args, cwd, env=None):
    return subprocess.run([TAVELO_EDIT, *args], cwd=cwd, capture_output=True, timeout=30,
                          env={**os.environ, **(env or {})})


class CodePageScreens(TableFileCase):
    def test_each_table_shows_in_its_code_page_and_as_before_without_one(self):
        for page, description in TABLES:
            with self.subTest(page=page):
                data = table_in(page, description)
                self.write("menu.tbl", data)
                with self.editor("--codepage", str(page), "menu.tbl") as t:
                    t.wait_for_text(description)
                    t.keys("Escape")
                    self.assertEqual(t.wait_exit(), 0)
                with self.editor("menu.tbl") as t:
                    t.wait_for_text(cp437(description.encode(f"cp{page}")))
                    t.keys("Escape")
                    self.assertEqual(t.wait_exit(), 0)
                self.assertEqual(self.read("menu.tbl"), data, "nothing written")

    def test_the_menu_frame_under_850_is_what_that_machine_shows(self):
        self.write("menu.tbl", table_in(850, "Árbol"))
        with self.editor("--codepage", "850", "menu.tbl") as t:
            t.wait_for_text("Árbol")
            frame = [line.strip() for line in t.lines() if "───" in line and "┬" in line]
            self.assertEqual(frame, ["Ã───┬─────Â"])
            bottom = [line.strip() for line in t.lines() if "═══" in line and "╚" in line]
            self.assertEqual(bottom, ["╚═══¤═════╝"], "437's ╧ is 850's ¤")
            t.keys("Escape")
            t.wait_exit()
        with self.editor("menu.tbl") as t:
            t.wait_for_text("╟───┬─────╢")
            t.keys("Escape")
            t.wait_exit()

    def test_print_shows_the_code_pages_letters_and_plain_stand_ins_for_lang_c(self):
        self.write("menu.tbl", table_in(866, "Меню") + b"B,P,Caf\xA0,C,\\,X,\r\n")
        shown = run_editor("--print", "--codepage", "866", "menu.tbl", cwd=self.dir)
        self.assertEqual(shown.returncode, 0, shown.stderr)
        self.assertIn("║ A │Меню ║", shown.stdout.decode())
        plain = run_editor("--print", "--codepage", "850", "menu.tbl", cwd=self.dir,
                           env={"LANG": "C", "LC_ALL": "C"})
        self.assertIn(b"| B |Cafa", plain.stdout, "850's a acute, plainly")

    def test_an_unknown_code_page_is_a_usage_error_naming_the_known_ones(self):
        done = run_editor("--codepage", "1252", "menu.tbl", cwd=self.dir)
        self.assertEqual(done.returncode, 2)
        self.assertIn(b"unknown code page '1252': the known ones are 437, 737, 775, 850",
                      done.stderr)


class CodePageTyping(TableFileCase):
    def change_description(self, page, typed, *, expect=None):
        self.write("menu.tbl", table_in(page, "Old"))
        with self.editor("--codepage", str(page), "menu.tbl") as t:
            t.wait_for_text("Old")
            t.keys("c", "Enter")
            t.wait_for_text("A verbal description")
            t.keys("Tab", "C-y")
            t.type(typed)
            if expect:
                t.wait_for_text(expect)
            t.keys("F10")
            t.wait_for_text("(Q)uit")
            t.keys("q")
            self.assertEqual(t.wait_exit(), 0)
        return self.read("menu.tbl")

    def test_typed_letters_are_stored_as_the_code_pages_bytes(self):
        for page, description in TABLES:
            with self.subTest(page=page):
                saved = self.change_description(page, description)
                self.assertEqual(saved, table_in(page, description))

    def test_a_letter_outside_the_code_page_is_refused_with_the_message(self):
        saved = self.change_description(850, "éЖ", expect="Ж is not in code page 850")
        self.assertEqual(saved, table_in(850, "é"), "nothing stored in its place")

    def test_the_command_letter_is_upper_cased_as_866_does(self):
        self.write("menu.tbl", table_in(866, "Old"))
        with self.editor("--codepage", "866", "menu.tbl") as t:
            t.wait_for_text("Old")
            t.keys("c", "Enter")
            t.wait_for_text("A verbal description")
            t.keys("C-y")
            t.type("ж")
            t.keys("F10")
            t.wait_for_text("║ Ж │Old║")
            t.keys("q")
            self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(self.read("menu.tbl"), table_in(866, "Old", key="Ж".encode("cp866")))


class CodePageSources(TableFileCase):
    def dosbox(self, lines):
        os.makedirs(self.path("c"), exist_ok=True)
        return self.write("dosbox.conf", lines.encode())

    def test_a_keyb_line_or_the_keyboard_layout_of_dosbox_sets_it_and_codepage_wins(self):
        self.write("menu.tbl", table_in(866, "Меню"))
        configurations = {
            "keyb": "[autoexec]\nmount c c\nkeyb ru 866\n",
            "layout": "[dos]\nkeyboardlayout = ru 866\n[autoexec]\nmount c c\n",
        }
        for name, text in configurations.items():
            with self.subTest(name):
                self.dosbox(text)
                with self.editor("--dosbox", "dosbox.conf", "menu.tbl") as t:
                    t.wait_for_text("Меню")
                    t.keys("Escape")
                    self.assertEqual(t.wait_exit(), 0)
        with self.editor("--dosbox", "dosbox.conf", "--codepage", "437", "menu.tbl") as t:
            t.wait_for_text(cp437("Меню".encode("cp866")))
            t.keys("Escape")
            t.wait_exit()

    def test_the_boot_drives_autoexec_sets_it(self):
        os.makedirs(self.path("c"))
        self.write("c/AUTOEXEC.BAT", b"@ECHO OFF\r\nMODE CON CP SELECT=852\r\n")
        self.write("menu.tbl", table_in(852, "Łódź"))
        with self.editor("--drive", "C=c", "menu.tbl") as t:
            t.wait_for_text("Łódź")
            t.keys("Escape")
            self.assertEqual(t.wait_exit(), 0)

    def test_check_upper_cases_dos_names_and_letters_in_the_code_page(self):
        os.makedirs(self.path("c/menü"))
        self.write("c/menü/CAFÉ.BAT", b"@echo off\r\n")
        table = (b"15,0,0,Menu\r\n"
                 b"\x82,P,One,C,\\MEN\x81,caf\x82.bat,\r\n"     # é, ü, é in 850
                 b"\x90,P,Two,C,\\MEN\x9a,CAF\x90.BAT,\r\n")    # É, Ü, É
        self.write("menu.tbl", table)
        done = run_editor("--check", "--codepage", "850", "--drive", "C=c", "menu.tbl",
                          cwd=self.dir)
        report = done.stdout.decode()
        self.assertNotIn("not found", report)
        self.assertIn("menu.tbl:3: command letter É is also on line 2", report)
        self.assertIn(b"code page 850", done.stderr)
        before = run_editor("--check", "--drive", "C=c", "menu.tbl", cwd=self.dir)
        self.assertIn("not found", before.stdout.decode(), "437 without a code page: as before")
        self.assertNotIn(b"code page", before.stderr)
        cyrillic = run_editor("--check", "--codepage", "866", "menu.tbl", cwd=self.dir)
        self.assertNotIn("command letter", cyrillic.stdout.decode(), "866 has no É: two letters")
        self.write("cyrillic.tbl", b"15,0,0,Menu\r\n\xa6,P,One,,,A.EXE,\r\n\x86,P,Two,,,B.EXE,\r\n")
        done = run_editor("--check", "--codepage", "866", "cyrillic.tbl", cwd=self.dir)
        self.assertIn("cyrillic.tbl:3: command letter Ж is also on line 2", done.stdout.decode(),
                      "ж and Ж are one letter under 866")


class CodePageImages(TableFileCase):
    def test_a_long_name_with_e_acute_found_and_saved_under_850(self):
        image = self.path("fd.img")
        subprocess.run(["mkfs.vfat", "-C", image, "1440"], check=True, capture_output=True)
        old = table_in(850, "Café")
        subprocess.run(["mcopy", "-i", image, "-", "::Café menu.tbl"], input=old, env=MTOOLS,
                       check=True)
        with self.editor("--codepage", "850", "--image", "fd.img", "CAFÉ MENU.TBL") as t:
            t.wait_for_text("Café")
            t.keys("c", "Enter")
            t.wait_for_text("A verbal description")
            t.keys("Tab", "End")
            t.type("é")
            t.keys("F10")
            t.wait_for_text("Caféé")
            t.keys("q")
            self.assertEqual(t.wait_exit(), 0)
        listing = subprocess.run(["mdir", "-i", image, "::"], env=MTOOLS, capture_output=True,
                                 check=True).stdout.decode()
        self.assertIn("Café menu.tbl", listing, "the long name kept")
        saved = subprocess.run(["mcopy", "-i", image, "::Café menu.tbl", "-"], env=MTOOLS,
                               capture_output=True, check=True).stdout
        self.assertEqual(saved, table_in(850, "Caféé"))


if __name__ == "__main__":
    unittest.main()
