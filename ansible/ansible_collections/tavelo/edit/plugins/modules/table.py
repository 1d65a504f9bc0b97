# -*- coding: utf-8 -*-
# The tavelo-edit authors; MIT License (see the project's LICENSE).
"""Keeps a Tavelo operation table as declared, through tavelo-edit on the managed host."""

from __future__ import annotations

DOCUMENTATION = r"""
---
module: table
short_description: Keep the operation table of the Tavelo menu shell as declared
version_added: "0.1.0"
description:
  - Makes the operation table of the Tavelo menu shell on the managed host hold the title, the
    colors and the operations declared, in a table file or inside a FAT disk image.
  - It runs C(tavelo-edit) on the host, which reads, checks and saves the table (crash-safe,
    keeping the file's owner, permissions and DOS attributes); the module never reads or writes
    the table format itself. At most two runs of the editor a host.
  - Supports check mode and C(--diff) (the table's lines before and after, through the code page).
options:
  path:
    description:
      - The table file on the managed host. Exactly one of O(path) and O(image).
    type: path
  image:
    description:
      - A FAT disk image on the managed host that holds the table.
    type: path
  image_path:
    description:
      - The table's path inside O(image); the editor's default (C(\TAVELO.TBL)) when left out.
    type: str
  partition:
    description:
      - The partition of O(image) that holds the table; the first FAT one when left out.
    type: int
  title:
    description:
      - The menu's title (65 characters at most).
    type: str
  colors:
    description:
      - The menu's colors.
    type: dict
    suboptions:
      fg:
        description: The foreground, 0 to 15.
        type: int
        required: true
      bg:
        description: The background, 0 to 7; never the foreground.
        type: int
        required: true
  codepage:
    description:
      - The DOS code page the table's text is in (850, 866, ...); 437 when left out.
    type: int
  operations:
    description:
      - The operations, each named by its command letter.
      - A present item makes that letter's row hold the fields given; the fields left out keep
        the row's values, and a new row is added at the end with them empty. An absent item
        removes the row.
    type: list
    elements: dict
    default: []
    suboptions:
      key:
        description: The command letter.
        type: str
        required: true
      description:
        description: The description the menu shows (40 characters at most).
        type: str
      drive:
        description: The drive letter to switch to, or empty.
        type: str
      path:
        description: The folder to switch to (C(\GAMES)), or empty.
        type: str
      program:
        description: The program or batch file (C(DOOM.EXE)).
        type: str
      parameters:
        description: The parameter line; one that starts with C(?) is asked for.
        type: str
      pause:
        description: Whether the menu shell waits for a key after the program.
        type: bool
      state:
        description: Whether the row is there.
        type: str
        choices: [present, absent]
        default: present
  exact:
    description:
      - The table holds exactly the present items of O(operations), in the order listed.
    type: bool
    default: false
  create:
    description:
      - A table that does not exist is made, starting from the table the editor shows for a
        missing file. Without it a missing table fails.
    type: bool
    default: false
  backup:
    description:
      - A dated copy of the table file (or of the image) is made beside it before it is written.
    type: bool
    default: false
  force:
    description:
      - Saves where the editor would ask first, as C(tavelo-edit --yes) does (a read-only table,
        lines the save drops or changes, an image another program holds).
    type: bool
    default: false
  executable:
    description:
      - The tavelo-edit program to run; found on PATH when left out.
    type: path
notes:
  - Needs C(tavelo-edit) 0.1.0 or later on the managed host (its C(--export) and C(--import)).
  - A failure (a value no form of the editor would take, a read-only or unreadable table, lines
    a save would drop without O(force)) fails that host only, with the editor's reason in C(msg),
    and writes nothing.
author:
  - the tavelo-edit authors
"""

EXAMPLES = r"""
- name: The classroom's menu has the new word processor and no game
  tavelo.edit.table:
    path: /srv/dos/TAVELO.TBL
    title: Classroom 3
    colors: {fg: 14, bg: 1}
    operations:
      - key: W
        description: Word processing
        drive: C
        path: \WP
        program: WP.EXE
        pause: false
      - key: G
        state: absent

- name: A floppy image's table holds exactly these two rows, in this order
  tavelo.edit.table:
    image: /srv/boot/menu.img
    create: true
    backup: true
    exact: true
    operations:
      - {key: N, description: Norton Commander, drive: A, path: \NC, program: NC.EXE}
      - {key: D, description: DOS prompt, program: COMMAND.COM}

- name: A Russian table, in code page 866
  tavelo.edit.table:
    path: /srv/dos/MENU.TBL
    codepage: 866
    operations:
      - {key: M, description: Меню}
"""

RETURN = r"""
changed:
  description: Whether the table was written (in check mode, whether it would be).
  type: bool
  returned: always
table:
  description: >-
    The table as C(tavelo-edit --export) gives it, as the host now holds it (in check mode, as it
    would).
  type: dict
  returned: success
msg:
  description: >-
    What the editor said (C(FILE: saved (1 change)), C(FILE: unchanged)), or why the host
    failed.
  type: str
  returned: always
backup_file:
  description: The copy made before the table was written.
  type: str
  returned: when O(backup) made one
"""

import json
import os

from ansible.module_utils.basic import AnsibleModule

FIELDS = ("description", "drive", "path", "program", "parameters")


def editor_arguments(module, executable):
    params = module.params
    arguments = [executable]
    if params["codepage"] is not None:
        arguments += ["--codepage", str(params["codepage"])]
    if params["image"]:
        arguments += ["--image", params["image"]]
        if params["partition"] is not None:
            arguments += ["--partition", str(params["partition"])]
        if params["image_path"]:
            arguments.append(params["image_path"])
    else:
        arguments += ["--", params["path"]]
    return arguments


def place_arguments(module, executable):
    """The editor's options before the table's place (the place itself comes last)."""
    whole = editor_arguments(module, executable)
    cut = whole.index("--") if "--" in whole else len(whole)
    return whole[:cut], whole[cut:]


def run_editor(module, executable, options, data=None):
    head, place = place_arguments(module, executable)
    return module.run_command(head + options + place, data=data, binary_data=True,
                              encoding="utf-8")


def first_line(text):
    lines = [line for line in (text or "").splitlines() if line.strip()]
    return lines[0].replace("tavelo-edit: ", "", 1) if lines else ""


def same_key(a, b):
    return a.upper() == b.upper()


def declared_table(module, current):
    """The table the play declares, from the one the host has."""
    params = module.params
    table = {"title": current["title"], "foreground": current["foreground"],
             "background": current["background"],
             "operations": [dict(operation) for operation in current["operations"]]}
    if params["title"] is not None:
        table["title"] = params["title"]
    if params["colors"] is not None:
        table["foreground"] = params["colors"]["fg"]
        table["background"] = params["colors"]["bg"]
    rows = table["operations"]
    listed = []
    for item in params["operations"]:
        key = item["key"]
        if item["state"] == "absent":
            rows[:] = [row for row in rows if not same_key(row["key"], key)]
            continue
        row = next((row for row in rows if same_key(row["key"], key)), None)
        if row is None:
            row = {"key": key.upper(), "description": "", "drive": "", "path": "", "program": "",
                   "parameters": "", "pause": False}
            rows.append(row)
        for field in FIELDS:
            if item[field] is not None:
                row[field] = item[field]
        if item["pause"] is not None:
            row["pause"] = item["pause"]
            row.pop("pause_field", None)
        listed.append(row)
    if params["exact"]:
        table["operations"] = listed
    return table


def comparable(table):
    return {"title": table["title"], "foreground": table["foreground"],
            "background": table["background"], "operations": table["operations"]}


def main():
    operation = dict(key=dict(type="str", required=True, no_log=False),
                     description=dict(type="str"), drive=dict(type="str"),
                     path=dict(type="str"), program=dict(type="str"),
                     parameters=dict(type="str"), pause=dict(type="bool"),
                     state=dict(type="str", choices=["present", "absent"], default="present"))
    module = AnsibleModule(
        argument_spec=dict(
            path=dict(type="path"), image=dict(type="path"), image_path=dict(type="str"),
            partition=dict(type="int"), title=dict(type="str"),
            colors=dict(type="dict", options=dict(fg=dict(type="int", required=True),
                                                  bg=dict(type="int", required=True))),
            codepage=dict(type="int"),
            operations=dict(type="list", elements="dict", options=operation, default=[]),
            exact=dict(type="bool", default=False), create=dict(type="bool", default=False),
            backup=dict(type="bool", default=False), force=dict(type="bool", default=False),
            executable=dict(type="path")),
        required_one_of=[("path", "image")],
        mutually_exclusive=[("path", "image")],
        supports_check_mode=True)
    params = module.params
    executable = params["executable"] or module.get_bin_path("tavelo-edit")
    if not executable or not os.access(executable, os.X_OK):
        module.fail_json(msg="tavelo-edit is not installed on the host: install its Debian "
                             "package (make deb), or make install, or name it in executable")

    rc, out, err = run_editor(module, executable, ["--export"])
    if rc != 0:
        reason = first_line(err)
        if "unrecognized option" in reason:
            reason = executable + " is older than the scripting options (--export, --import)"
        module.fail_json(msg=reason or "tavelo-edit --export failed", rc=rc)
    current = json.loads(out)
    exists = current.get("exists", True)
    if not exists and not params["create"]:
        module.fail_json(msg=(params["path"] or params["image_path"] or "the table") +
                             " does not exist (create: true makes it)")
    wanted = declared_table(module, current)
    if exists and comparable(wanted) == comparable(current):
        module.exit_json(changed=False, table=current, msg="unchanged")

    result = dict(changed=True, table=dict(wanted, not_kept=[]))
    if params["backup"] and exists and not module.check_mode:
        result["backup_file"] = module.backup_local(params["path"] or params["image"])
    options = ["--import", "-", "--dry-run" if module.check_mode else "--diff"]
    if params["force"]:
        options.append("--yes")
    rc, out, err = run_editor(module, executable, options, data=json.dumps(wanted))
    if rc != 0:
        module.fail_json(msg=first_line(err) or first_line(out), rc=rc, changed=False)
    lines = out.splitlines()
    said = lines[-1] if lines else ""
    result["msg"] = said
    if said.endswith(": unchanged"):
        result["changed"] = False
    if module._diff:
        result["diff"] = {"prepared": "\n".join(lines[:-1]) + "\n"}
    module.exit_json(**result)


if __name__ == "__main__":
    main()
