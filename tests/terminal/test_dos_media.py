"""Where DOS keeps its tables: FAT file systems, DOS letter case, the end-of-file mark, and
tables inside disk images."""
import os
import shutil
import subprocess
import time
import unittest

from harness import TAVELO_EDIT, TableFileCase

OLD = b"15,0,0,Old menu\r\nO,P,Old one,,,OLD.EXE,\r\nS, ,Old two,,,TWO.EXE,\r\n"
OLD_AFTER_D = b"15,0,0,Old menu\r\nS, ,Old two,,,TWO.EXE,\r\n"
UNDER_STRACE = {"ASAN_OPTIONS": "detect_leaks=0"}
MTOOLS = {**os.environ, "MTOOLS_SKIP_CHECK": "1"}


def mtools(*argv, data=None):
    return subprocess.run(list(argv), input=data, capture_output=True, env=MTOOLS, timeout=60,
                          check=True).stdout


class MediaCase(TableFileCase):
    def delete_first_and_save(self, *args, **kw):
        with self.editor(*args, **kw) as t:
            t.wait_for_text("Old one")
            t.keys("d", "Enter")
            t.wait_for(lambda: "Old one" not in t.text(), what="the row deleted")
            t.keys("q")
            self.assertEqual(t.wait_exit(), 0, t.text())
            return t.text()


class FatFileSystems(MediaCase):
    def test_a_save_on_a_fuse_fat_mount_read_back_through_mtools(self):
        image = self.path("fd.img")
        subprocess.run(["mkfs.vfat", "-C", image, "1440"], check=True, capture_output=True)
        mtools("mcopy", "-i", image, "-", "::TAVELO.TBL", data=OLD)
        mount = self.path("mnt")
        os.mkdir(mount)
        subprocess.run(["fusefat", "-o", "rw+", image, mount], check=True, capture_output=True)
        try:
            self.delete_first_and_save(cwd=mount)  # no argument: TAVELO.TBL is found
            self.assertEqual(os.listdir(mount), ["TAVELO.TBL"], "no second file")
        finally:
            for _ in range(100):
                if subprocess.run(["fusermount", "-u", mount], capture_output=True).returncode == 0:
                    break
                time.sleep(0.05)
        self.assertEqual(mtools("mcopy", "-i", image, "::TAVELO.TBL", "-"), OLD_AFTER_D)
        check = subprocess.run(["fsck.fat", "-n", image], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout)

    def test_a_file_system_that_refuses_owner_mode_or_flush_still_saves(self):
        cases = [
            ("fchmod", "EPERM"), ("fchmod", "ENOSYS"), ("fchmod", "EOPNOTSUPP"),
            ("fchown", "EPERM"), ("fchown", "EINVAL"),
        ]
        for call, error in cases:
            with self.subTest(call=call, error=error):
                path = self.write("menu.tbl", OLD)
                os.chmod(path, 0o644)
                if call == "fchown":
                    os.chown(path, 65534, 65534)  # the new file must be given away
                argv = ["strace", "-f", "-o", "/dev/null", "-e", f"inject={call}:error={error}",
                        TAVELO_EDIT, "menu.tbl"]
                self.delete_first_and_save(*argv[1:], program=argv[0], env=UNDER_STRACE)
                self.assertEqual(self.read("menu.tbl"), OLD_AFTER_D)
                info = os.stat(path)
                self.assertEqual(info.st_mode & 0o777, 0o644, "it looks as it did")
                if call == "fchown":
                    self.assertEqual((info.st_uid, info.st_gid), (65534, 65534))
                self.assertEqual(sorted(os.listdir(self.dir)), ["menu.tbl"])

    def test_a_directory_flush_the_file_system_does_not_offer_is_no_failure(self):
        for error in ["EINVAL", "ENOSYS", "EOPNOTSUPP"]:
            with self.subTest(error=error):
                self.write("menu.tbl", OLD)
                # The second flush of the rename route is the directory's.
                argv = ["strace", "-f", "-o", "/dev/null", "-e",
                        f"inject=fsync:error={error}:when=2", TAVELO_EDIT, "menu.tbl"]
                text = self.delete_first_and_save(*argv[1:], program=argv[0], env=UNDER_STRACE)
                self.assertEqual(self.read("menu.tbl"), OLD_AFTER_D)
                self.assertNotIn("could not make sure", text)


class LetterCaseIgnored(MediaCase):
    def test_tavelo_tbl_in_upper_case_is_found_and_saved_under_its_own_name(self):
        self.write("TAVELO.TBL", OLD)
        self.delete_first_and_save()
        self.assertEqual(sorted(os.listdir(self.dir)), ["TAVELO.TBL"])
        self.assertEqual(self.read("TAVELO.TBL"), OLD_AFTER_D)

    def test_an_argument_in_another_case_opens_the_one_entry_that_matches(self):
        self.write("MENU.TBL", OLD)
        self.delete_first_and_save("menu.tbl")
        self.assertEqual(sorted(os.listdir(self.dir)), ["MENU.TBL"])
        self.assertEqual(self.read("MENU.TBL"), OLD_AFTER_D)

    def test_several_that_match_are_named_and_none_is_opened(self):
        self.write("MENU.TBL", OLD)
        self.write("Menu.Tbl", OLD)
        with self.editor("menu.tbl") as t:
            t.wait_for_text("menu.tbl does not exist; MENU.TBL, Menu.Tbl")
            self.assertNotIn("Old one", t.text())
            t.keys("Escape")
            self.assertEqual(t.wait_exit(), 0)


class EndOfFileMark(MediaCase):
    def test_the_mark_is_kept_by_a_save(self):
        self.write("menu.tbl", OLD + b"\x1a")
        text = None
        with self.editor("menu.tbl") as t:
            t.wait_for_text("Old one")
            text = t.text()
            t.keys("d", "Enter")
            t.wait_for(lambda: "Old one" not in t.text(), what="the row deleted")
            t.keys("q")
            self.assertEqual(t.wait_exit(), 0)
        self.assertNotIn("will change when saved", text)
        self.assertEqual(self.read("menu.tbl"), OLD_AFTER_D + b"\x1a")


if __name__ == "__main__":
    unittest.main()
