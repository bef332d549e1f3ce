#!/usr/bin/python3
"""The window program on an X11 desktop, as its users meet it: driven with real keys under a window
manager, and read as a screen reader reads it, through AT-SPI.

Runs under dbus-run-session and xvfb-run; takes the program and its desktop entry:
    desktop_test.py PROGRAM DESKTOP_ENTRY
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import warnings

import pyatspi

warnings.filterwarnings('ignore', category=DeprecationWarning)  # pyatspi's own calls

PROGRAM = DESKTOP_ENTRY = None

HEADER = ('"ID";"Track";"StartTime";"Length";"PlayRate";"Locked";"Normalized";"StretchMethod";"Looped";'
          '"OnRuler";"MediaType";"FileName";"Stream";"StreamStart";"StreamLength";"FadeTimeIn";"FadeTimeOut";'
          '"SustainGain";"CurveIn";"GainIn";"CurveOut";"GainOut";"Layer";"Color";"CurveInR";"CurveOutR"')
ROW = '1;    0;    0.0000;    7188.5714;    1.000000;    FALSE;    FALSE;    0;    FALSE;    TRUE;    AUDIO'
VERSION4 = (HEADER + '\r\n' + ROW + '\r\n').encode()
LATER = (HEADER + ';"PlayPitch";"LockPitch";"FirstChannel";"Channels"\n' + ROW + '; 0.000000; FALSE; 0; 0\n').encode()


def wait_for(what, condition, timeout=20):
    """Waits until condition() gives something, and gives it."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            found = condition()
        except Exception:  # an object that went away while it was read: look again
            found = None
        if found:
            return found
        if time.monotonic() > deadline:
            raise AssertionError('waited in vain for ' + what)
        time.sleep(0.05)


def keys(*names):
    subprocess.run(['xdotool', 'key', '--delay', '50', *names], check=True)


def find(accessible, condition):
    """The first object beneath `accessible`, itself included, that meets the condition."""
    if condition(accessible):
        return accessible
    for child in accessible:
        if child is not None:
            found = find(child, condition)
            if found is not None:
                return found
    return None


def role(name):
    return lambda accessible: accessible.getRoleName() == name


def has_state(accessible, state):
    return accessible.getState().contains(state)


class Program:
    """The window program, started as from a desktop: with a home, a temporary folder and a runtime
    folder of its own, and xdg-open replaced by a script that notes what it is asked to open."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix='tarnivo-desktop-')
        self.home, self.temporary, self.runtime, tools = (os.path.join(self.folder, name)
                                                            for name in ('home', 'tmp', 'runtime', 'tools'))
        for folder in (self.home, self.temporary, self.runtime, tools):
            os.mkdir(folder, 0o700)
        self.opened = os.path.join(self.folder, 'opened')
        with open(os.path.join(tools, 'xdg-open'), 'w') as script:
            script.write('#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' % self.opened)
        os.chmod(os.path.join(tools, 'xdg-open'), 0o755)
        environment = dict(os.environ, HOME=self.home, TMPDIR=self.temporary, XDG_RUNTIME_DIR=self.runtime,
                           PATH=tools + ':' + os.environ['PATH'], QT_LINUX_ACCESSIBILITY_ALWAYS_ON='1')
        self.process = subprocess.Popen([PROGRAM], env=environment)
        self.window = wait_for('the main window', lambda: subprocess.run(
            ['xdotool', 'search', '--onlyvisible', '--pid', str(self.process.pid), '--name', '^MOLTREX'],
            capture_output=True, text=True).stdout.split()[0])
        self.application = wait_for('the program on the accessibility bus', self._application)

    def _application(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for application in desktop:
            if application is not None and application.get_process_id() == self.process.pid:
                return application
        return None

    def file(self, name, content):
        path = os.path.join(self.home, name)
        with open(path, 'wb') as file:
            file.write(content)
        return path

    def window_named(self, name):
        return wait_for('the window ' + name, lambda: find(self.application, lambda a: a.name == name and (
            a.getRoleName() in ('dialog', 'frame', 'filler', 'file chooser', 'alert'))
            and has_state(a, pyatspi.STATE_SHOWING)))

    def main_window(self):
        return self.window_named('MOLTREX(R) Tarnivo')

    def add(self, *names):
        """Adds files of the home folder through the Add dialog, as a screen reader's user would."""
        keys('alt+a')
        dialog = self.window_named('Please select Vegas 4 EDL files for convertion')
        entry = wait_for('the focused name', lambda: find(
            dialog, lambda a: a.getRoleName() == 'text' and has_state(a, pyatspi.STATE_FOCUSED)))
        entry.queryEditableText().setTextContents(' '.join('"%s"' % name for name in names))
        keys('Return')
        wait_for('the dialog to close', lambda: not has_state(dialog, pyatspi.STATE_SHOWING))

    def answer(self, title, key):
        self.window_named(title)
        keys(key)

    def table(self):
        return wait_for('the list', lambda: find(self.main_window(), role('table')))

    def rows(self):
        """Each row as a screen reader tells it: the name, and what became of the file."""
        table = self.table().queryTable()
        return [(table.getAccessibleAt(row, 0).name, table.getAccessibleAt(row, 0).description)
                for row in range(table.nRows)]

    def links_opened(self):
        if not os.path.exists(self.opened):
            return []
        with open(self.opened) as opened:
            return opened.read().splitlines()

    def focused(self):
        """What has the keyboard's focus in the active window; in a list, its current row."""
        active = find(self.application, lambda a: has_state(a, pyatspi.STATE_ACTIVE))
        return find(active, lambda a: has_state(a, pyatspi.STATE_FOCUSED) and a.getRoleName() != 'table')

    def end(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.folder)


class Desktop(unittest.TestCase):
    def setUp(self):
        self.program = Program()

    def tearDown(self):
        self.program.end()

    def test_each_rows_outcome_is_told_to_a_screen_reader_and_beneath_the_list(self):
        program = self.program
        names = [program.file('intro.txt', VERSION4), program.file('notes.txt', b'notes\r\n'),
                 program.file('trailer.txt', LATER)]
        program.add('intro.txt', 'notes.txt', 'trailer.txt')
        table = program.table()
        self.assertEqual(table.name, 'Files to convert')
        self.assertEqual(table.queryTable().getColumnDescription(0), 'File')
        self.assertEqual(program.rows(), [(name, '') for name in names])

        keys('alt+c')
        program.answer('Warning', 'Return')
        program.answer('Warning', 'Return')
        program.answer('Status', 'Return')
        outcomes = ['Converted', 'Skipped: not a version 4 EDL', 'Skipped: already in a later layout']
        wait_for('the marks', lambda: program.rows() == list(zip(names, outcomes)))

        # From the keyboard: into the list, then from row to row, each one's outcome told beneath it.
        wait_for('the main window to be active', lambda: has_state(program.main_window(), pyatspi.STATE_ACTIVE))
        for _ in range(6):
            if has_state(program.table(), pyatspi.STATE_FOCUSED):
                break
            keys('shift+Tab')
        status = find(program.main_window(), lambda a: a.getRoleName() == 'label' and
                      a.description == "What became of the current row's file")
        # Each key moves to the next row; what is heard there is read once the focus has moved.
        told = []
        for key, name in zip(('ctrl+Home', 'Down', 'Down'), names):
            keys(key)
            wait_for('the focus on ' + name, lambda: program.focused().name == name)
            told.append((program.focused().name, status.name))
        self.assertEqual(told, list(zip(names, outcomes)))

        # The list's menu from the keyboard, Shift+F10 or the Menu key: its first item removes the
        # current row, and the other rows keep their marks.
        keys('shift+F10', 'Down', 'Return')
        wait_for('the last row removed', lambda: program.rows() == list(zip(names, outcomes))[:2])
        keys('Menu', 'Down', 'Return')
        wait_for('the new last row removed', lambda: program.rows() == list(zip(names, outcomes))[:1])

    def test_the_about_windows_links_are_reached_with_tab_and_followed_with_enter_or_space(self):
        program = self.program
        keys('alt+b')
        about = program.window_named('About...')
        links = [(link.name, has_state(link, pyatspi.STATE_FOCUSABLE))
                 for link in pyatspi.findAllDescendants(about, role('link'))]
        self.assertEqual(links, [('WWW: www.example.org/tarnivo', True), ('EMail: tarnivo@example.org', True),
                                 ('ICQ: 123456789', True)])
        reached = []
        for key in ('Return', 'space', 'KP_Enter'):
            keys('Tab')
            reached.append(wait_for('a focused link', lambda: program.focused().name))
            keys(key)
        self.assertEqual(reached, [name for name, _ in links])
        wait_for('three links followed', lambda: len(program.links_opened()) == 3)
        self.assertEqual(program.links_opened(), [
            'http://www.example.org/tarnivo', 'mailto:tarnivo@example.org',
            'http://icq.example.com/public/panels/respondpanel/links/message.html?123456789'])
        self.assertTrue(has_state(about, pyatspi.STATE_SHOWING))

    def test_closing_the_window_during_a_run_cancels_it_then_closes(self):
        program = self.program
        path = program.file('large.txt', HEADER.encode() + b'\r\n')
        with open(path, 'ab') as large:
            rows = (ROW + '\r\n').encode() * 100000
            while large.tell() < 1 << 30:  # long enough to be still converting when it is closed
                large.write(rows)
        size, modified = os.path.getsize(path), os.path.getmtime(path)
        program.add('large.txt')
        keys('alt+c')
        program.window_named('Converting')
        # As the window's close button asks: through the window manager.
        subprocess.run(['wmctrl', '-i', '-c', program.window], check=True)
        try:
            self.assertEqual(program.process.wait(timeout=30), 0)
        except subprocess.TimeoutExpired:
            self.fail('the program went on after its window was closed')
        self.assertEqual((os.path.getsize(path), os.path.getmtime(path)), (size, modified))
        with open(path, 'rb') as large:
            self.assertEqual(large.read(len(HEADER) + 2), HEADER.encode() + b'\r\n')
        self.assertEqual(os.listdir(program.home), ['large.txt'])

    def test_nothing_is_left_in_the_temporary_folder_however_the_program_ends(self):
        endings = (signal.SIGTERM, signal.SIGHUP, signal.SIGKILL, None)
        ended = []
        for ending in endings:
            program = self.program if not ended else Program()
            try:
                keys('alt+a')
                program.window_named('Please select Vegas 4 EDL files for convertion')
                keys('Escape')
                if ending is None:
                    subprocess.run(['wmctrl', '-i', '-c', program.window], check=True)
                else:
                    program.process.send_signal(ending)
                program.process.wait(timeout=30)
                ended.append((ending.name if ending else 'closed', os.listdir(program.temporary)))
            finally:
                if program is not self.program:
                    program.end()
        self.assertEqual(ended, [(ending.name if ending else 'closed', []) for ending in endings])

    def test_the_desktop_entry_names_the_windows_class(self):
        wm_class = subprocess.run(['xprop', '-id', self.program.window, 'WM_CLASS'], capture_output=True,
                                  text=True, check=True).stdout
        window_class = wm_class.split('=')[1].split(',')[1].strip().strip('"')
        with open(DESKTOP_ENTRY) as entry:
            named = [line.split('=', 1)[1].strip() for line in entry if line.startswith('StartupWMClass=')]
        self.assertEqual(named, [window_class])


def start_window_manager():
    manager = subprocess.Popen(['openbox', '--sm-disable'], stderr=subprocess.DEVNULL)
    wait_for('the window manager', lambda: subprocess.run(['wmctrl', '-m'], capture_output=True).returncode == 0)
    return manager


if __name__ == '__main__':
    PROGRAM, DESKTOP_ENTRY = sys.argv[1], sys.argv[2]
    manager = start_window_manager()
    try:
        unittest.main(argv=sys.argv[:1], verbosity=2)
    finally:
        manager.terminate()
        manager.wait()
