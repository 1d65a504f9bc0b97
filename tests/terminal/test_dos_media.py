"""Where DOS keeps its tables: FAT file systems, DOS letter case, the end-of-file mark, and
tables inside disk images."""
import os
import re
import shlex
import shutil
import signal
import subprocess
import time
import unittest

from harness import TAVELO_EDIT, TableFileCase, fuse_fat_mount

OLD = b"15,0,0,Old menu\r\nO,P,Old one,,,OLD.EXE,\r\nS, ,Old two,,,TWO.EXE,\r\n"
OLD_AFTER_D = b"15,0,0,Old menu\r\nS, ,Old two,,,TWO.EXE,\r\n"
UNDER_STRACE = {"ASAN_OPTIONS": "detect_leaks=0"}
MTOOLS = {**os.environ, "MTOOLS_SKIP_CHECK": "1"}


def mtools(*argv, data=None):
    return subprocess.run(list(argv), input=data, capture_output=True, env=MTOOLS, timeout=60,
                          check=True).stdout


def delete_first_then_q(t):
    """Deletes the table's first row (Old one) and asks to save."""
    t.wait_for_text("Old one")
    t.keys("d", "Enter")
    t.wait_for(lambda: "Old one" not in t.text(), what="the row deleted")
    t.keys("q")


class MediaCase(TableFileCase):
    def delete_first_and_save(self, *args, **kw):
        with self.editor(*args, **kw) as t:
            delete_first_then_q(t)
            self.assertEqual(t.wait_exit(), 0, t.text())
            return t.text()


class FatFileSystems(MediaCase):
    def test_a_save_on_a_fuse_fat_mount_read_back_through_mtools(self):
        image = self.path("fd.img")
        subprocess.run(["mkfs.vfat", "-C", image, "1440"], check=True, capture_output=True)
        mtools("mcopy", "-i", image, "-", "::TAVELO.TBL", data=OLD)
        with fuse_fat_mount(image, self.path("mnt")) as mount:
            self.delete_first_and_save(cwd=mount)  # no argument: TAVELO.TBL is found
            self.assertEqual(os.listdir(mount), ["TAVELO.TBL"], "no second file")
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
        # The editor reads a table itself; only a save needs mtools.
        no_mtools = run("--print", "--image", "hd.img", env={"PATH": "/nonexistent"})
        self.assertEqual(no_mtools.returncode, 0)
        self.assertIn("Old one", no_mtools.stdout)
        with self.editor("--image", "hd.img", env={"PATH": "/nonexistent"}) as t:
            t.wait_for_text("Old one")
            t.keys("q")
            wait_for_words(t, "a disk image needs mtools (Debian package mtools)")
            t.keys("Escape")
            self.assertEqual(t.wait_exit(), 0)

    def test_q_asks_when_the_table_changed_in_the_image_and_when_the_image_is_in_use(self):
        image = self.path("fd.img")
        make_floppy(image, OLD)
        with self.editor("--image", "fd.img") as t:
            t.wait_for_text("Old one")
            mtools("mcopy", "-o", "-i", image, "-", "::TAVELO.TBL", data=OLD_AFTER_D)
            t.keys("q")
            t.wait_for_text("fd.img:\\TAVELO.TBL changed since it was read: replace it? (Y/N/V)")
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
            t.wait_for_text("fd.img is in use by another program: replace the table in it? (Y/N/V)")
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
            "writing other bytes than the table's": (
                "mcopy", f'case "$*" in *"- ::"*) echo other | {real[0]} "$@"; exit $?;; esac'),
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
                    delete_first_then_q(t)
                    t.wait_for_text("Not saved:")
                    t.keys("Escape")
                    t.wait_for_text("Discard the changes?")
                    t.keys("y")
                    self.assertEqual(t.wait_exit(), 0)
                self.assertEqual(mtools("mcopy", "-i", image, "::TAVELO.TBL", "-"), OLD)
                self.assertEqual(self.listing(image), before, "the new name is gone again")
                self.assert_clean(image)


def root_entries(image):
    """The root folder's entries of a FAT12/16 image: (offset of the entry, 11-byte name)."""
    with open(image, "rb") as f:
        boot = f.read(512)
        sector = int.from_bytes(boot[11:13], "little")
        reserved = int.from_bytes(boot[14:16], "little")
        fats = boot[16]
        count = int.from_bytes(boot[17:19], "little")
        fat_sectors = int.from_bytes(boot[22:24], "little")
        root = sector * (reserved + fats * fat_sectors)
        f.seek(root)
        data = f.read(count * 32)
    return [(root + i, data[i:i + 11]) for i in range(0, len(data), 32) if data[i] not in (0, 0xE5)]


def run_editor(*args, cwd, env=None, timeout=30):
    return subprocess.run([TAVELO_EDIT, *args], cwd=cwd, capture_output=True, text=True,
                          timeout=timeout, env={**os.environ, **(env or {})})


def wait_for_words(t, words):
    """Waits for words on the screen, wherever its rows wrap them."""
    t.wait_for(lambda: words in " ".join(t.text().split()), what=repr(words))


class ImageFaults(MediaCase):
    """What once went wrong inside disk images, each mended."""

    def floppy(self, table=OLD):
        image = self.path("fd.img")
        if os.path.exists(image):
            os.unlink(image)
        make_floppy(image, table)
        return image

    def fake_mtools(self, program, rule):
        """A wrapper on PATH that applies rule (shell) before the real program."""
        fake = self.path("fake")
        os.makedirs(fake, exist_ok=True)
        with open(os.path.join(fake, program), "w") as f:
            f.write(f"#!/bin/sh\n{rule}\nexec {shutil.which(program)} \"$@\"\n")
        os.chmod(os.path.join(fake, program), 0o755)
        return {"PATH": fake + ":" + os.environ["PATH"]}

    def test_a_damaged_file_system_is_asked_about_before_anything_is_written(self):
        image = self.floppy()
        mtools("mcopy", "-i", image, "-", "::OTHER.BIN", data=b"other file")
        entries = dict((name, at) for at, name in root_entries(image))
        with open(image, "r+b") as f:  # OTHER.BIN now starts in TAVELO.TBL's cluster
            f.seek(entries[b"TAVELO  TBL"] + 26)
            cluster = f.read(2)
            f.seek(entries[b"OTHER   BIN"] + 26)
            f.write(cluster)
        self.assertNotEqual(subprocess.run(["fsck.fat", "-n", image], capture_output=True).returncode,
                            0, "the test's image is damaged")
        with open(image, "rb") as f:
            damaged = f.read()
        with self.editor("--image", "fd.img") as t:
            delete_first_then_q(t)
            t.wait_for_text("fd.img has a damaged file system: write into it anyway? (Y/N/V)")
            t.keys("n")
            t.wait_for_text("(A,C,D,T,Q)")
            with open(image, "rb") as f:
                self.assertEqual(f.read(), damaged, "nothing written")
            t.keys("q")
            t.wait_for_text("damaged file system")
            t.keys("y")
            self.assertEqual(t.wait_exit(), 0)

    def test_the_dos_attributes_are_kept_and_read_only_is_asked_about(self):
        image = self.floppy()
        mtools("mattrib", "-i", image, "+r", "+h", "+s", "::TAVELO.TBL")
        with self.editor("--image", "fd.img") as t:
            delete_first_then_q(t)
            t.wait_for_text("fd.img:\\TAVELO.TBL is read-only: replace it? (Y/N/V)")
            t.keys("y")
            self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(mtools("mcopy", "-i", image, "::TAVELO.TBL", "-"), OLD_AFTER_D)
        attributes = mtools("mattrib", "-i", image, "::TAVELO.TBL").decode()
        self.assertEqual(attributes.split("::")[0].split(), ["A", "SHR"], attributes)

    def test_what_mtools_would_read_otherwise_is_refused(self):
        self.floppy()
        for inside, said in [("*.TBL", "holds *, which mtools reads as a wildcard"),
                             ("MENU?.TBL", "holds ?"), ("[AB].TBL", "holds [")]:
            with self.subTest(inside=inside):
                done = run_editor("--check", "--image", "fd.img", inside, cwd=self.dir)
                self.assertEqual(done.returncode, 2)
                self.assertIn(said, done.stderr)

    def test_w_in_the_image_notation_writes_into_the_image(self):
        image = self.floppy()
        with self.editor("--image", "fd.img") as t:
            t.wait_for_text("Old one")
            t.keys("w")
            t.wait_for_text("Write to")
            t.keys("C-y")
            t.type("fd.img:\\GAMES\\BACKUP.TBL")
            t.keys("Enter")
            t.wait_for_text("Written to fd.img:\\GAMES\\BACKUP.TBL")
            t.keys("Escape")
            self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(mtools("mcopy", "-i", image, "::GAMES/BACKUP.TBL", "-"), OLD)
        self.assertEqual(sorted(os.listdir(self.dir)), ["fd.img"], "no host file of that name")
        self.assert_clean_image(image)

    def assert_clean_image(self, image):
        check = subprocess.run(["fsck.fat", "-n", image], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout)

    def test_an_ending_signal_during_a_slow_save_ends_the_run_at_once(self):
        image = self.floppy()
        started = self.path("started")
        # The new name written, then mtools hangs: the editor must not wait for it.
        env = self.fake_mtools("mcopy", f'case "$*" in *"- ::"*) {shutil.which("mcopy")} "$@"; '
                                        f'touch {started}; sleep 30; exit 0;; esac')
        with self.editor("--image", "fd.img", env=env) as t:
            t.wait_for_text("Old one")
            t.keys("d", "Enter")
            t.wait_for(lambda: "Old one" not in t.text(), what="the row deleted")
            t.tmux("send-keys", "-t", "S", "q")
            t.wait_for(lambda: os.path.exists(started), what="the slow write")
            sent = time.monotonic()
            os.kill(t.program_pid(), signal.SIGTERM)
            self.assertEqual(t.wait_exit(), 128 + signal.SIGTERM)
            self.assertLess(time.monotonic() - sent, 2.0, "ended at once, not after mtools")
            self.assertIn("the changes were kept in fd.img:\\TAVELO.TBL.save", t.text())
        self.assertEqual(mtools("mcopy", "-i", image, "::TAVELO.TBL", "-"), OLD, "the old table")
        self.assertEqual(self.read("fd.img:\\TAVELO.TBL.save"), OLD_AFTER_D)
        # Another file written into the image since: the copy is offered all the same, and
        # what the stopped save left is named.
        mtools("mcopy", "-i", image, "-", "::LATER.TXT", data=b"later")
        with self.editor("--image", "fd.img") as t:
            wait_for_words(t, "fd.img:\\TAVELO.TBL.save holds changes that were not saved")
            t.keys("n")
            t.wait_for(lambda: re.search(r"fd\.img:\\TAV[A-Z0-9]{5}\.NEW is a table a stopped "
                                         r"save left", t.text()), what="the leftover named")
            t.keys("Escape")
            self.assertEqual(t.wait_exit(), 0)

    def test_only_regular_files_are_read_as_images_and_configurations(self):
        os.mkfifo(self.path("fifo"))
        for args, said in [(["--image", "fifo"], "fifo is not a regular file or a block device"),
                           (["--drive", "A=fifo"], "fifo is not a regular file or a block device"),
                           (["--dosbox", "fifo"], "fifo is not a regular file"),
                           (["--dosbox", "/dev/zero"], "/dev/zero is not a regular file"),
                           (["--dosbox", "."], "is a directory, not a DOSBox configuration")]:
            with self.subTest(args=args):
                done = run_editor("--check", *args, "menu.tbl", cwd=self.dir, timeout=10)
                self.assertEqual(done.returncode, 2)
                self.assertIn(said, done.stderr)

    def test_a_full_image_says_that_it_is_full(self):
        image = self.floppy()
        free = int(re.search(rb"([\d ]+) bytes free", mtools("mdir", "-i", image, "::")).group(1)
                   .replace(b" ", b""))
        mtools("mcopy", "-i", image, "-", "::FILLER.BIN", data=b"f" * free)
        with self.editor("--image", "fd.img") as t:
            delete_first_then_q(t)
            wait_for_words(t, "Not saved: fd.img is full: the new table does not fit into it")
            t.keys("Escape")
            t.wait_for_text("Discard the changes?")
            t.keys("y")
            self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(mtools("mcopy", "-i", image, "::TAVELO.TBL", "-"), OLD)
        self.assert_clean_image(image)

    def test_a_read_only_image_is_asked_about_and_fails_clearly(self):
        os.chmod(self.dir, 0o755)
        for who, argv, saved in [("root", [TAVELO_EDIT], True),
                                 ("another user", ["setpriv", "--reuid=65534", "--regid=65534",
                                                   "--clear-groups", TAVELO_EDIT], False)]:
            with self.subTest(who=who):
                image = self.floppy()
                os.chmod(image, 0o444)
                with self.editor(*argv[1:], "--image", "fd.img", program=argv[0]) as t:
                    delete_first_then_q(t)
                    t.wait_for_text("fd.img:\\TAVELO.TBL is read-only: replace it? (Y/N/V)")
                    t.keys("y")
                    if saved:
                        self.assertEqual(t.wait_exit(), 0)
                        continue
                    wait_for_words(t, "Not saved: cannot write into fd.img: Permission denied")
                    self.assertIn("W writes the table to another file", t.text())
                    t.keys("Escape")
                    t.wait_for_text("Discard the changes?")
                    t.keys("y")
                    self.assertEqual(t.wait_exit(), 0)
                self.assertEqual(mtools("mcopy", "-i", image, "::TAVELO.TBL", "-"),
                                 OLD_AFTER_D if saved else OLD)

    def test_the_start_suggests_the_check_that_works_for_an_image(self):
        self.floppy(OLD + b"\x07 a line that ends the table\r\n")
        with self.editor("--image", "fd.img") as t:
            wait_for_words(t, "will change when saved: tavelo-edit --check --image fd.img")
            command = re.search(r"tavelo-edit --check (--image .*)", " ".join(t.text().split()))
            t.keys("Escape")
            self.assertEqual(t.wait_exit(), 0)
        words = shlex.split(command.group(1).strip())
        done = run_editor("--check", *words, cwd=self.dir)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn("ends the table", done.stdout)

    def test_a_flock_on_the_image_is_noticed(self):
        image = self.floppy()
        holder = subprocess.Popen(
            ["python3", "-c", "import fcntl, sys, time\n"
             "f = open(sys.argv[1], 'rb'); fcntl.flock(f, fcntl.LOCK_SH)\n"
             "print('held', flush=True); time.sleep(60)", image], stdout=subprocess.PIPE)
        self.addCleanup(holder.kill)
        self.assertEqual(holder.stdout.readline(), b"held\n")
        with self.editor("--image", "fd.img") as t:
            t.wait_for_text("Old one")
            t.keys("q")
            t.wait_for_text("fd.img is in use by another program: replace the table in it? (Y/N/V)")
            t.keys("n")
            t.wait_for_text("(A,C,D,T,Q)")
            t.keys("Escape")
            self.assertEqual(t.wait_exit(), 0)

    def test_a_table_in_another_partition_is_pointed_to(self):
        image = self.path("hd.img")
        with open(image, "wb") as f:
            f.truncate(64 << 20)
        subprocess.run(["sfdisk", "-q", image], input=b"start=2048, size=40960, type=6\n"
                       b"start=43008, type=6\n", check=True, capture_output=True)
        for start in (2048, 43008):
            subprocess.run(["mkfs.vfat", "--offset", str(start), image, str(20480 if start == 2048
                            else 10240)], check=True, capture_output=True)
        mtools("mcopy", "-i", f"{image}@@{43008 * 512}", "-", "::TAVELO.TBL", data=OLD)
        done = run_editor("--check", "--image", "hd.img", cwd=self.dir)
        self.assertEqual(done.returncode, 2)
        self.assertIn("hd.img:\\TAVELO.TBL: No such file or directory; partition 2 holds one: "
                      "--partition 2", done.stderr)
        self.assertEqual(run_editor("--check", "--image", "hd.img", "--partition", "2",
                                    cwd=self.dir).returncode, 0)
        with self.editor("--image", "hd.img") as t:
            wait_for_words(t, "partition 2 holds one: --partition 2")
            t.keys("Escape")
            self.assertEqual(t.wait_exit(), 0)

    def test_a_failing_read_back_in_a_folder_the_editor_leaves_to_mtools(self):
        image = self.floppy()
        mtools("mmd", "-i", image, "::MENÜ")
        mtools("mcopy", "-i", image, "-", "::MENÜ/TAVELO.TBL", data=OLD)
        env = self.fake_mtools("mcopy", 'case "$*" in *".NEW -"*) '
                                        'echo "I/O error at sector 42" >&2; exit 1;; esac')
        with self.editor("--image", "fd.img", "MENÜ/TAVELO.TBL", env=env) as t:
            delete_first_then_q(t)
            wait_for_words(t, "cannot read the new table back from fd.img:\\MENÜ\\TAV")
            wait_for_words(t, ".NEW: I/O error at sector 42")
            t.keys("Escape")
            t.wait_for_text("Discard the changes?")
            t.keys("y")
            self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(mtools("mcopy", "-i", image, "::MENÜ/TAVELO.TBL", "-"), OLD)


if __name__ == "__main__":
    unittest.main()
