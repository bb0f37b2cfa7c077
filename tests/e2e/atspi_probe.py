#!/usr/bin/python3
"""Reads and works the accessibility tree of one program, as a screen reader would.

    atspi_probe.py tree PID                the program's tree, as JSON
    atspi_probe.py act PID NAME            runs the default action of the showing node NAME
    atspi_probe.py set PID NAME VALUE      sets the value of the showing node NAME
    atspi_probe.py focus PID SECONDS       for SECONDS, each node of the program that takes
                                           the focus (menu items are reached this way: a
                                           popup is no child of the application), as a JSON
                                           line, a menu item with every item of its menu;
                                           "ready" first, once listening
    atspi_probe.py descriptions PID SECONDS  for SECONDS, each new description of a node of
                                           the program (what readers speak of a change),
                                           as a JSON line; "ready" first, once listening

Exit code 0 when done, 2 when the program or the node is not on the bus.
"""
import json
import sys

import pyatspi

STATES = {
    "enabled": pyatspi.STATE_ENABLED,
    "showing": pyatspi.STATE_SHOWING,
    "checkable": pyatspi.STATE_CHECKABLE,
    "checked": pyatspi.STATE_CHECKED,
}


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def describe(node):
    entry = {
        "role": node.getRoleName(),
        "name": node.name,
        "description": node.description,
        "states": states_of(node),
        "children": [],
    }
    try:
        value = node.queryValue()
        entry["value"] = [value.currentValue, value.minimumValue, value.maximumValue]
    except NotImplementedError:
        pass
    try:
        action = node.queryAction()
        entry["actions"] = [action.getName(i) for i in range(action.nActions)]
        entry["keys"] = [action.getKeyBinding(i) for i in range(action.nActions)]
    except NotImplementedError:
        pass
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            entry["children"].append(describe(child))
    return entry


def find(node, name):
    if node.name == name and node.getState().contains(pyatspi.STATE_SHOWING):
        return node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        found = find(child, name) if child is not None else None
        if found is not None:
            return found
    return None


def states_of(node):
    return sorted(k for k, s in STATES.items() if node.getState().contains(s))


def items_beside(node):
    """The items of the menu holding node, with their states."""
    menu = node.parent
    items = []
    for i in range(menu.childCount if menu is not None else 0):
        child = menu.getChildAtIndex(i)
        if child is not None:
            items.append({"role": child.getRoleName(), "name": child.name,
                          "states": states_of(child)})
    return items


def listen_for_focus(pid, seconds):
    from gi.repository import GLib

    def on_focus(event):
        node = event.source
        try:
            if event.detail1 != 1 or node.get_process_id() != pid:
                return
            entry = {
                "role": node.getRoleName(),
                "name": node.name,
                "states": states_of(node),
            }
            try:
                action = node.queryAction()
                entry["keys"] = [action.getKeyBinding(i) for i in range(action.nActions)]
            except NotImplementedError:
                pass
            if entry["role"] == "menu item":
                entry["menu"] = items_beside(node)
            print(json.dumps(entry), flush=True)
        except Exception:
            pass

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    GLib.timeout_add(int(seconds * 1000), pyatspi.Registry.stop)
    print("ready", flush=True)
    pyatspi.Registry.start()
    return 0


def listen_for_descriptions(pid, seconds):
    from gi.repository import GLib

    def on_change(event):
        node = event.source
        try:
            if node.get_process_id() != pid:
                return
            entry = {"role": node.getRoleName(), "name": node.name,
                     "description": node.description}
            print(json.dumps(entry), flush=True)
        except Exception:
            pass

    pyatspi.Registry.registerEventListener(on_change, "object:property-change:accessible-description")
    GLib.timeout_add(int(seconds * 1000), pyatspi.Registry.stop)
    print("ready", flush=True)
    pyatspi.Registry.start()
    return 0


def main(args):
    if args[0] == "focus":
        return listen_for_focus(int(args[1]), float(args[2]))
    if args[0] == "descriptions":
        return listen_for_descriptions(int(args[1]), float(args[2]))
    app = application(int(args[1]))
    if app is None:
        return 2
    if args[0] == "tree":
        print(json.dumps(describe(app)))
        return 0
    node = find(app, args[2])
    if node is None:
        return 2
    if args[0] == "act":
        node.queryAction().doAction(0)
    elif args[0] == "set":
        node.queryValue().currentValue = float(args[3])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
