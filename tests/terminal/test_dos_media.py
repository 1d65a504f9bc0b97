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


def make_floppy(path, table):
    subprocess.run(["mkfs.vfat", "-C", path, "1440"], check=True, capture_output=True)
    mtools("mcopy", "-i", path, "-", "::TAVELO.TBL", data=table)
    mtools("mmd", "-i", path, "::GAMES")
    mtools("mcopy", "-i", path, "-", "::GAMES/DOOM.EXE", data=b"MZ" + b"\0" * 100)
    mtools("mcopy", "-i", path, "-", "::Long Menu Name.tbl", data=table)


def make_hard_disk(path, table):
    """An MBR disk with one FAT partition starting at 1 MiB."""
    with open(path, "wb") as f:
        f.truncate(64 << 20)
    subprocess.run(["sfdisk", "-q", path], input=b"start=2048, type=6\n", check=True,
                   capture_output=True)
    subprocess.run(["mkfs.vfat", "--offset", "2048", path], check=True, capture_output=True)
    mtools("mcopy", "-i", path + "@@1M", "-", "::TAVELO.TBL", data=table)
    return path + "@@1M"


class DiskImages(MediaCase):
    def listing(self, where):
        return sorted(mtools("mdir", "-b", "-i", where, "-/", "::").decode().split())

    def assert_clean(self, image, offset_sectors=0):
        argv = ["fsck.fat", "-n", image] if offset_sectors == 0 else None
        if argv is None:
            # fsck.fat checks a file system from the file's start: copy the partition out.
            part = self.path("part.img")
            with open(image, "rb") as f, open(part, "wb") as out:
                f.seek(offset_sectors * 512)
                out.write(f.read())
            argv = ["fsck.fat", "-n", part]
        check = subprocess.run(argv, capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)

    def test_a_floppy_image_edited_saved_and_read_back_with_nothing_else_changed(self):
        image = self.path("fd.img")
        make_floppy(image, OLD)
        before = self.listing(image)
        text = self.delete_first_and_save("--image", "fd.img")
        self.assertIn("saved fd.img:\\TAVELO.TBL", text)
        self.assertEqual(mtools("mcopy", "-i", image, "::TAVELO.TBL", "-"), OLD_AFTER_D)
        self.assertEqual(self.listing(image), before)
        self.assertEqual(mtools("mcopy", "-i", image, "::GAMES/DOOM.EXE", "-"), b"MZ" + b"\0" * 100)
        self.assert_clean(image)

    def test_a_long_name_inside_a_folder_in_any_case_keeps_its_own_name(self):
        image = self.path("fd.img")
        make_floppy(image, OLD)
        before = self.listing(image)
        self.delete_first_and_save("--image", "fd.img", "\\long menu name.TBL")
        self.assertEqual(mtools("mcopy", "-i", image, "::Long Menu Name.tbl", "-"), OLD_AFTER_D)
        self.assertEqual(self.listing(image), before)
        self.assert_clean(image)

    def test_a_hard_disk_image_with_its_fat_partition_at_one_mebibyte(self):
        image = self.path("hd.img")
        where = make_hard_disk(image, OLD)
        before = self.listing(where)
        self.delete_first_and_save("--image", "hd.img")
        self.assertEqual(mtools("mcopy", "-i", where, "::TAVELO.TBL", "-"), OLD_AFTER_D)
        self.assertEqual(self.listing(where), before)
        self.assert_clean(image, 2048)

    def test_check_and_print_on_an_image_and_the_errors_they_give(self):
        image = self.path("hd.img")
        make_hard_disk(image, OLD + b"O,P,Again,,,X.EXE,\r\n")
        run = lambda *a, **kw: subprocess.run([TAVELO_EDIT, *a], cwd=self.dir, capture_output=True,
                                              text=True, **kw)
        checked = run("--check", "--image", "hd.img", "--partition", "1")
        self.assertEqual(checked.returncode, 1)
        self.assertIn("hd.img:\\TAVELO.TBL:4: command letter O is also on line 2", checked.stdout)
        printed = run("--print", "--image", "hd.img")
        self.assertEqual(printed.returncode, 0)
        self.assertIn("Old one", printed.stdout)
        for args, error in [
                (["--image", "hd.img", "--partition", "2"], "hd.img has no partition 2"),
                (["--image", "TAVELO.TBL"], "TAVELO.TBL holds no FAT file system"),
                (["--image", "hd.img", "C:\\MENU.TBL"], "takes no drive letter")]:
            with self.subTest(args=args):
                self.write("TAVELO.TBL", OLD)
                done = run("--check", *args)
                self.assertEqual(done.returncode, 2)
                self.assertIn(error, done.stderr)
        no_mtools = run("--print", "--image", "hd.img", env={"PATH": "/nonexistent"})
        self.assertEqual(no_mtools.returncode, 2)
        self.assertIn("a disk image needs mtools (Debian package mtools)", no_mtools.stderr)

    def test_q_asks_when_the_table_changed_in_the_image_and_when_the_image_is_in_use(self):
        image = self.path("fd.img")
        make_floppy(image, OLD)
        with self.editor("--image", "fd.img") as t:
            t.wait_for_text("Old one")
            mtools("mcopy", "-o", "-i", image, "-", "::TAVELO.TBL", data=OLD_AFTER_D)
            t.keys("q")
            t.wait_for_text("fd.img:\\TAVELO.TBL changed since it was read: replace it? (Y/N)")
            t.keys("n")
            t.wait_for_text("(A,C,D,T,Q)")
            holder = subprocess.Popen(
                ["python3", "-c", "import fcntl, sys, time\n"
                 "f = open(sys.argv[1], 'r+b'); fcntl.lockf(f, fcntl.LOCK_EX)\n"
                 "print('held', flush=True); time.sleep(60)", image],
                stdout=subprocess.PIPE)
            self.addCleanup(holder.kill)
            self.assertEqual(holder.stdout.readline(), b"held\n")
            t.keys("q")
            t.wait_for_text("changed since it was read")
            t.keys("y")
            t.wait_for_text("fd.img is in use by another program: replace the table in it? (Y/N)")
            t.keys("n")
            t.wait_for_text("(A,C,D,T,Q)")
            holder.kill()
            holder.wait()
            t.keys("q")
            t.wait_for_text("changed since it was read")
            t.keys("y")
            self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(mtools("mcopy", "-i", image, "::TAVELO.TBL", "-"), OLD)

    def test_a_failure_of_each_mtools_step_leaves_the_old_table_whole(self):
        real = shutil.which("mcopy"), shutil.which("mren")
        steps = {
            "writing the new name": ("mcopy", 'case "$*" in *"- ::"*) exit 1;; esac'),
            "reading it back": ("mcopy", 'case "$*" in *".NEW -"*) echo other; exit 0;; esac'),
            "renaming it over the table": ("mren", "exit 1"),
        }
        for step, (program, rule) in steps.items():
            with self.subTest(step=step):
                image = self.path("fd.img")
                if os.path.exists(image):
                    os.unlink(image)
                make_floppy(image, OLD)
                before = self.listing(image)
                fake = self.path("fake")
                os.makedirs(fake, exist_ok=True)
                for name, path in zip(("mcopy", "mren"), real):
                    with open(os.path.join(fake, name), "w") as f:
                        f.write("#!/bin/sh\n" + (rule if name == program else "") +
                                f'\nexec {path} "$@"\n')
                    os.chmod(os.path.join(fake, name), 0o755)
                env = {"PATH": fake + ":" + os.environ["PATH"]}
                with self.editor("--image", "fd.img", env=env) as t:
                    t.wait_for_text("Old one")
                    t.keys("d", "Enter")
                    t.wait_for(lambda: "Old one" not in t.text(), what="the row deleted")
                    t.keys("q")
                    t.wait_for_text("Not saved:")
                    t.keys("Escape")
                    t.wait_for_text("Discard the changes?")
                    t.keys("y")
                    self.assertEqual(t.wait_exit(), 0)
                self.assertEqual(mtools("mcopy", "-i", image, "::TAVELO.TBL", "-"), OLD)
                self.assertEqual(self.listing(image), before, "the new name is gone again")
                self.assert_clean(image)


if __name__ == "__main__":
    unittest.main()
