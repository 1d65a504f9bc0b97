"""The Ansible collection tavelo.edit: real ansible-playbook runs against an inventory of local
hosts, each with a table of its own."""
import json
import os
import shutil
import subprocess
import unittest

from harness import TAVELO_EDIT, TableFileCase

COLLECTIONS = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", "ansible"))
MTOOLS = {**os.environ, "MTOOLS_SKIP_CHECK": "1"}
TABLE = (b"15,1,1,Games\r\n"
         b"A,P,Doom,C,\\GAMES,DOOM.EXE,\r\n"
         b"G, ,Games,C,\\G,G.BAT,\r\n")
WORD = {"key": "W", "description": "Word", "drive": "C", "path": "\\WP", "program": "WP.EXE",
        "pause": False}


@unittest.skipUnless(shutil.which("ansible-playbook"),
                     "ansible-playbook is missing: install the Debian package ansible-core")
class AnsibleCase(TableFileCase):
    def playbook(self, hosts, task, check=False, diff=False):
        """Runs one task on the hosts ({name: vars}); each host's result."""
        inventory = {"all": {"hosts": hosts, "vars": {
            "ansible_connection": "local", "ansible_python_interpreter": "/usr/bin/python3"}}}
        with open(self.path("inventory.json"), "w") as f:
            json.dump(inventory, f)
        task = {"tavelo.edit.table": {"executable": os.path.abspath(TAVELO_EDIT), **task},
                "register": "outcome", "ignore_errors": True}
        # Each host's result as a file of its own: ansible-core has no JSON output of its own.
        results = self.path("results")
        os.makedirs(results, exist_ok=True)
        keep = {"ansible.builtin.copy": {"content": "{{ outcome | to_json }}",
                                         "dest": results + "/{{ inventory_hostname }}.json"},
                "check_mode": False, "diff": False}
        with open(self.path("play.json"), "w") as f:  # a playbook is YAML, and JSON is YAML
            json.dump([{"hosts": "all", "gather_facts": False, "tasks": [task, keep]}], f)
        env = {**os.environ, "ANSIBLE_COLLECTIONS_PATH": COLLECTIONS,
               "ANSIBLE_LOCAL_TEMP": self.path("tmp"), "ANSIBLE_REMOTE_TMP": self.path("tmp"),
               "ANSIBLE_NOCOLOR": "1", "ANSIBLE_RETRY_FILES_ENABLED": "0",
               "ANSIBLE_HOME": self.path("home"), "ANSIBLE_FORKS": str(os.cpu_count() or 4)}
        argv = ["ansible-playbook", "-i", self.path("inventory.json"), self.path("play.json")]
        argv += ["--check"] if check else []
        argv += ["--diff"] if diff else []
        done = subprocess.run(argv, env=env, capture_output=True, text=True, timeout=300,
                              cwd=self.dir)
        found = {}
        for name in hosts:
            path = os.path.join(results, name + ".json")
            self.assertTrue(os.path.exists(path), done.stdout + done.stderr)
            with open(path) as f:
                found[name] = json.load(f)
            os.unlink(path)
        return found

    def tables(self, count, data=TABLE):
        names = {}
        for i in range(1, count + 1):
            names[f"h{i}"] = self.write(f"h{i}.tbl", data)
        return names


class Declaring(AnsibleCase):
    def test_present_absent_and_exact_then_a_second_run_changes_nothing(self):
        paths = self.tables(2)
        hosts = {name: {"table": path} for name, path in paths.items()}
        task = {"path": "{{ table }}", "title": "Classroom", "colors": {"fg": 14, "bg": 1},
                "operations": [WORD, {"key": "a", "description": "Doom II"},
                               {"key": "g", "state": "absent"}]}
        results = self.playbook(hosts, task)
        for name in paths:
            self.assertTrue(results[name]["changed"], results[name])
            self.assertEqual(self.read(f"{name}.tbl"),
                             b"14,1,1,Classroom\r\nA,P,Doom II,C,\\GAMES,DOOM.EXE,\r\n"
                             b"W, ,Word,C,\\WP,WP.EXE,\r\n")
            self.assertEqual([op["key"] for op in results[name]["table"]["operations"]], ["A", "W"])
        before = {name: os.stat(path) for name, path in paths.items()}
        again = self.playbook(hosts, task)
        for name, path in paths.items():
            self.assertFalse(again[name]["changed"], again[name])
            now = os.stat(path)
            self.assertEqual((now.st_ino, now.st_mtime_ns, now.st_size),
                             (before[name].st_ino, before[name].st_mtime_ns, before[name].st_size))
        exact = self.playbook(hosts, {"path": "{{ table }}", "exact": True,
                                      "operations": [WORD, {"key": "A"}]})
        self.assertTrue(exact["h1"]["changed"])
        self.assertEqual(self.read("h1.tbl"), b"14,1,1,Classroom\r\nW, ,Word,C,\\WP,WP.EXE,\r\n"
                                              b"A,P,Doom II,C,\\GAMES,DOOM.EXE,\r\n")

    def test_check_mode_with_diff_writes_nothing_and_shows_the_lines(self):
        paths = self.tables(2)
        hosts = {name: {"table": path} for name, path in paths.items()}
        results = self.playbook(hosts, {"path": "{{ table }}", "operations": [WORD]},
                                check=True, diff=True)
        for name, path in paths.items():
            self.assertTrue(results[name]["changed"])
            self.assertEqual(self.read(f"{name}.tbl"), TABLE, "nothing written")
            prepared = results[name]["diff"]["prepared"]
            self.assertIn("@@ -1,3 +1,4 @@", prepared)
            self.assertIn("\n+W, ,Word,C,\\WP,WP.EXE,\n", prepared)
            self.assertIn(f"--- {path}", prepared)

    def test_create_backup_codepage_and_an_image(self):
        image = self.path("fd.img")
        subprocess.run(["mkfs.vfat", "-C", image, "1440"], check=True, capture_output=True)
        subprocess.run(["mcopy", "-i", image, "-", "::MENU.TBL"], input=TABLE, env=MTOOLS,
                       check=True)
        self.write("old.tbl", TABLE)
        hosts = {"img": {"task_args": {"image": image, "image_path": "MENU.TBL"}},
                 "new": {"task_args": {"path": self.path("new.tbl"), "create": True}},
                 "missing": {"task_args": {"path": self.path("nowhere.tbl")}},
                 "saved": {"task_args": {"path": self.path("old.tbl"), "backup": True}}}
        results = self.playbook(hosts, {"image": "{{ task_args.image | default(omit) }}",
                                        "image_path": "{{ task_args.image_path | default(omit) }}",
                                        "path": "{{ task_args.path | default(omit) }}",
                                        "create": "{{ task_args.create | default(false) }}",
                                        "backup": "{{ task_args.backup | default(false) }}",
                                        "codepage": 850,
                                        "operations": [{"key": "M", "description": "Menú"}]})
        self.assertTrue(results["img"]["changed"], results["img"])
        inside = subprocess.run(["mcopy", "-i", image, "::MENU.TBL", "-"], env=MTOOLS,
                                capture_output=True, check=True).stdout
        self.assertTrue(inside.endswith(b"M, ,Men\xa3,,,,\r\n"), inside)
        self.assertTrue(self.read("new.tbl").startswith(b"15,0,0,TAVELO\r\n"), "the editor's table")
        self.assertTrue(results["missing"]["failed"])
        self.assertIn("does not exist (create: true makes it)", results["missing"]["msg"])
        self.assertFalse(os.path.exists(self.path("nowhere.tbl")))
        backup = results["saved"]["backup_file"]
        with open(backup, "rb") as f:
            self.assertEqual(f.read(), TABLE)
        self.assertTrue(self.read("old.tbl").endswith(b"M, ,Men\xa3,,,,\r\n"))


class Failing(AnsibleCase):
    def test_each_failure_fails_its_host_alone_and_writes_nothing(self):
        twenty = b"15,1,1,Full\r\n" + b"".join(
            bytes([65 + i]) + b",P,Row,C,\\,X.EXE,\r\n" for i in range(20))
        read_only = self.write("ro.tbl", TABLE)
        os.chmod(read_only, 0o444)
        hosts = {
            "comma": {"table": self.write("comma.tbl", TABLE),
                      "ops": [{"key": "C", "description": "a,b"}]},
            "wide": {"table": self.write("wide.tbl", TABLE),
                     "ops": [{"key": "C", "description": "x" * 41}]},
            "full": {"table": self.write("full.tbl", twenty), "ops": [{"key": "Z"}]},
            "letter": {"table": self.write("letter.tbl", TABLE),
                       "ops": [{"key": "C", "description": "Ж"}]},
            "readonly": {"table": read_only, "ops": [{"key": "C"}]},
            "hidden": {"table": self.write("hidden.tbl", TABLE + b"\r\nnotes\r\n"),
                       "ops": [{"key": "C"}]},
            "fine": {"table": self.write("fine.tbl", TABLE), "ops": [{"key": "C"}]},
        }
        before = {name: self.read(os.path.basename(vars_["table"])) for name, vars_ in hosts.items()}
        results = self.playbook(hosts, {"path": "{{ table }}", "operations": "{{ ops }}"})
        reasons = {
            "comma": "the description cannot hold a comma",
            "wide": "the description is 41 characters; it takes 40",
            "full": "21 operations; a table holds 20",
            "letter": "Ж is not in code page 437",
            "readonly": "is read-only: not saved",
            "hidden": "saving drops or changes 1 line you have not seen",
        }
        for name, reason in reasons.items():
            with self.subTest(host=name):
                self.assertTrue(results[name].get("failed"), results[name])
                self.assertIn(reason, results[name]["msg"])
                self.assertEqual(self.read(os.path.basename(hosts[name]["table"])), before[name])
        self.assertTrue(results["fine"]["changed"])
        forced = self.playbook({name: hosts[name] for name in ("readonly", "hidden")},
                               {"path": "{{ table }}", "operations": "{{ ops }}", "force": True})
        for name in ("readonly", "hidden"):
            self.assertTrue(forced[name]["changed"], forced[name])

    def test_a_missing_editor_and_the_documentation(self):
        results = self.playbook({"h": {}}, {"path": self.path("x.tbl"),
                                            "executable": self.path("no-such-editor")})
        self.assertIn("tavelo-edit is not installed on the host", results["h"]["msg"])
        shown = subprocess.run(["ansible-doc", "tavelo.edit.table"], capture_output=True,
                               text=True, env={**os.environ, "ANSIBLE_COLLECTIONS_PATH":
                                               COLLECTIONS, "ANSIBLE_HOME": self.path("home")},
                               timeout=120)
        self.assertEqual(shown.returncode, 0, shown.stderr)
        for option in ("path", "image", "image_path", "partition", "title", "colors", "codepage",
                       "operations", "exact", "create", "backup", "force", "executable"):
            self.assertIn(f"- {option}\n", shown.stdout.replace("= ", "- "))
        built = subprocess.run(["ansible-galaxy", "collection", "build", "--output-path", self.dir,
                                os.path.join(COLLECTIONS, "ansible_collections/tavelo/edit")],
                               capture_output=True, text=True, timeout=120,
                               env={**os.environ, "ANSIBLE_HOME": self.path("home")})
        self.assertEqual(built.returncode, 0, built.stderr)
        self.assertTrue(os.path.exists(self.path("tavelo-edit-0.1.0.tar.gz")))


if __name__ == "__main__":
    unittest.main()
