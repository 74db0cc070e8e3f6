#!/usr/bin/python3
"""The notifier against UPower and logind as python-dbusmock plays them on a private system bus:
the power text follows OnBattery and the display device's Percentage, and the idle inhibitor is
taken with "idle" and "block" and let go when released. Exit 77 when dbusmock is missing."""
import os
import subprocess
import sys
import time
import unittest

try:
    import dbus
    import dbusmock
except ImportError:
    print("python3-dbusmock is not installed")
    sys.exit(77)

PROBE = sys.argv.pop(1)
PROPERTIES = 'org.freedesktop.DBus.Properties'


class NotifierAgainstMocks(dbusmock.DBusTestCase):
    @classmethod
    def setUpClass(cls):
        cls.start_system_bus()
        cls.dbus_con = cls.get_dbus(system_bus=True)

    def setUp(self):
        self.upower, self.upower_obj = self.spawn_server_template('upower', {'OnBattery': False},
                                                                  stdout=subprocess.DEVNULL)
        self.logind, self.logind_obj = self.spawn_server_template('logind', {}, stdout=subprocess.DEVNULL)
        env = dict(os.environ)
        # Only the private system bus: the user's own session stays out of it.
        env.pop('DBUS_SESSION_BUS_ADDRESS', None)
        env['QT_QPA_PLATFORM'] = 'offscreen'
        self.env = env

    def tearDown(self):
        for process in (self.upower, self.logind):
            process.terminate()
            process.wait()

    def start_probe(self):
        probe = subprocess.Popen([PROBE], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, env=self.env)
        self.addCleanup(probe.stdout.close)
        self.addCleanup(probe.wait)
        self.addCleanup(probe.stdin.close)
        return probe

    def expect(self, probe, line):
        self.assertEqual(probe.stdout.readline().rstrip('\n'), line)

    def inhibitors(self):
        return [tuple(str(v) for v in i[:4]) for i in
                self.logind_obj.ListInhibitors(dbus_interface='org.freedesktop.login1.Manager')]

    def test_power_text_follows_upower(self):
        # A charging battery at 95 %.
        self.upower_obj.SetupDisplayDevice(2, 1, 95.0, 57.0, 60.0, 10.0, 0, 600, True, 'battery', 1,
                                           dbus_interface=dbusmock.MOCK_IFACE)
        probe = self.start_probe()
        self.expect(probe, 'ready power ACDC_POWER')
        self.upower_obj.Set('org.freedesktop.UPower', 'OnBattery', True, dbus_interface=PROPERTIES)
        self.expect(probe, 'power BATTERY % 95')
        display = self.dbus_con.get_object('org.freedesktop.UPower', '/org/freedesktop/UPower/devices/DisplayDevice')
        display.Set('org.freedesktop.UPower.Device', 'Percentage', dbus.Double(80.0), dbus_interface=PROPERTIES)
        self.expect(probe, 'power BATTERY % 80')
        self.upower_obj.Set('org.freedesktop.UPower', 'OnBattery', False, dbus_interface=PROPERTIES)
        self.expect(probe, 'power ACDC_POWER')
        display.Set('org.freedesktop.UPower.Device', 'Percentage', dbus.Double(90.0), dbus_interface=PROPERTIES)
        self.expect(probe, 'power BATTERY charging % 90')
        probe.stdin.write('quit\n')
        probe.stdin.flush()

    def test_desktop_without_battery_is_on_mains(self):
        probe = self.start_probe()
        self.expect(probe, 'ready power ACDC_POWER')
        probe.stdin.write('quit\n')
        probe.stdin.flush()

    def test_idle_inhibitor_held_until_released(self):
        probe = self.start_probe()
        self.expect(probe, 'ready power ACDC_POWER')
        probe.stdin.write('keep\n')
        probe.stdin.flush()
        self.expect(probe, 'awake 1')
        calls = self.logind_obj.GetCalls(dbus_interface='org.freedesktop.DBus.Mock')
        inhibits = [[str(a) for a in args] for (_, name, args) in calls if name == 'Inhibit']
        self.assertEqual(len(inhibits), 1)
        self.assertEqual(inhibits[0][0], 'idle')
        self.assertEqual(inhibits[0][1], 'Optrix')
        self.assertEqual(inhibits[0][3], 'block')
        self.assertEqual(len(self.inhibitors()), 1)
        probe.stdin.write('release\n')
        probe.stdin.flush()
        self.expect(probe, 'released')
        # The mock drops the inhibitor when it sees our end of the descriptor closed.
        deadline = time.time() + 5
        while self.inhibitors() and time.time() < deadline:
            time.sleep(0.05)
        self.assertEqual(self.inhibitors(), [])
        probe.stdin.write('quit\n')
        probe.stdin.flush()


if __name__ == '__main__':
    unittest.main(verbosity=2)
