#!/usr/bin/python3
"""The notifier's udev monitor against devices umockdev makes and removes: a camera whose capture
node has a metadata sibling gives one CAPTURE, a USB serial port gives COM, and a console, a
virtual network interface and the camera's USB interface give nothing. Exit 77 without umockdev."""
import os
import select
import subprocess
import sys
import time

try:
    import gi
    gi.require_version('UMockdev', '1.0')
    from gi.repository import UMockdev
except (ImportError, ValueError):
    print("umockdev's introspection data is not installed")
    sys.exit(77)

PROBE = sys.argv[1]


def read_line(probe, timeout=10.0):
    ready, _, _ = select.select([probe.stdout], [], [], timeout)
    if not ready:
        raise AssertionError('the probe said nothing')
    return probe.stdout.readline().rstrip('\n')


def main():
    testbed = UMockdev.Testbed.new()
    env = dict(os.environ, UMOCKDEV_DIR=testbed.get_root_dir(), QT_QPA_PLATFORM='offscreen')
    # The system's buses stay out of it: only devices are looked at here.
    env['DBUS_SYSTEM_BUS_ADDRESS'] = 'unix:path=/nonexistent'
    env.pop('DBUS_SESSION_BUS_ADDRESS', None)
    probe = subprocess.Popen([PROBE], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             text=True, env=env)
    try:
        first = read_line(probe)
        assert first.startswith('ready'), first

        # The events are paced and read in step: the socket umockdev delivers them on holds only a
        # few at a time (net.unix.max_dgram_qlen), and a probe held up by a busy machine would
        # lose the rest. Each event that must be heard is read before the next is made, so at most
        # the silent ones before it wait in the socket.
        lines = []

        def heard():
            try:
                lines.append(read_line(probe))
            except AssertionError:
                print('read so far:', lines)
                raise

        def add(*args):
            time.sleep(0.1)
            return testbed.add_device(*args)

        def remove(syspath):
            time.sleep(0.1)
            testbed.uevent(syspath, 'remove')

        usb = add('usb', 'usb1/1-1', None, ['idVendor', '046d'], ['DEVTYPE', 'usb_device'])
        heard()
        interface = add('usb', '1-1:1.0', usb, [], ['DEVTYPE', 'usb_interface'])
        capture = add('video4linux', 'video0', interface, ['name', 'Cam'],
                      ['DEVNAME', '/dev/video0', 'ID_V4L_CAPABILITIES', ':capture:'])
        heard()
        metadata = add('video4linux', 'video1', interface, ['name', 'Cam'],
                       ['DEVNAME', '/dev/video1', 'ID_V4L_CAPABILITIES', ':'])
        serial = add('tty', 'ttyUSB0', interface, [], ['DEVNAME', '/dev/ttyUSB0'])
        heard()
        console = add('tty', 'tty1', None, [], ['DEVNAME', '/dev/tty1'])
        virtual = add('net', 'veth0', None, ['address', '02:00:00:00:00:01'], ['INTERFACE', 'veth0'])
        remove(capture)
        heard()
        remove(metadata)
        remove(serial)
        heard()
        remove(console)
        remove(virtual)
        # A last arrival marks the end: a word from any silent device would come before it.
        add('usb', 'usb1/1-9', None, [], ['DEVTYPE', 'usb_device'])
        heard()

        expected = ['arrived USB 1-1', 'arrived CAPTURE video0', 'arrived COM ttyUSB0',
                    'removed CAPTURE video0', 'removed COM ttyUSB0', 'arrived USB 1-9']
        if lines != expected:
            print('got     ', lines)
            print('expected', expected)
            return 1
        print('PASS: one CAPTURE and one COM each way; console, virtual interface and metadata node silent')
        return 0
    finally:
        probe.stdin.write('quit\n')
        probe.stdin.close()
        try:
            probe.wait(timeout=5)
        except subprocess.TimeoutExpired:
            probe.kill()
        probe.stdout.close()


if __name__ == '__main__':
    sys.exit(main())
