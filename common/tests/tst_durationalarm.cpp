/*
 * Drives DurationAlarmClass with a clock passed in as a function, so each case fixes the present
 * moment exactly; only the last test uses the built-in clock. setAlarm() stores the present plus a
 * span in alarmTime, and checkAlarm() compares that with the clock.
 */
#include <QTest>

#include "durationalarm.h"

// The alarm on a hand-moved clock: answers at the edges, the span arithmetic, and a clock
// that cannot be read.
class tst_DurationAlarm : public QObject
{
    Q_OBJECT
private slots:
    void checkAlarm_data();
    void checkAlarm();
    void spanArithmetic_data();
    void spanArithmetic();
    void unreadableClock();
    void resetClears();
    void steadyClockByDefault();
};

using Ticks = DurationAlarmClass::Ticks;
// One tick is 100 ns, so a millisecond is 10,000 ticks.
constexpr Ticks second = DurationAlarmClass::ticksPerSecond;

// The answers are 0 for more than a second ahead, 2 for the last second before the alarm with its
// far edge included, and 1 from the alarm time onwards.
void tst_DurationAlarm::checkAlarm_data()
{
    QTest::addColumn<Ticks>("alarmAhead");
    QTest::addColumn<int>("answer");
    QTest::newRow("0.5 s ahead") << second / 2 << 2;
    QTest::newRow("0.5 s past") << -second / 2 << 1;
    QTest::newRow("5 s ahead") << 5 * second << 0;
    QTest::newRow("now") << Ticks(0) << 1;
    QTest::newRow("exactly 1 s ahead") << second << 2;
    QTest::newRow("1 s and 100 ns ahead") << second + 1 << 0;
}

void tst_DurationAlarm::checkAlarm()
{
    QFETCH(Ticks, alarmAhead);
    QFETCH(int, answer);
    Ticks now = 123'456'789'000;
    // The clock reads now by reference, so now must outlive the alarm.
    DurationAlarmClass alarm([&now] { return std::optional<Ticks>(now); });
    alarm.alarmTime = now + alarmAhead;
    QCOMPARE(alarm.checkAlarm(), answer);
    QCOMPARE(alarm.alarmTime, now + alarmAhead); // a check changes nothing
}

void tst_DurationAlarm::spanArithmetic_data()
{
    QTest::addColumn<QList<int>>("dhmsm");
    QTest::addColumn<Ticks>("span");
    QTest::newRow("5 min") << QList<int>{0, 0, 5, 0, 0} << 300 * second;
    QTest::newRow("1 h") << QList<int>{0, 1, 0, 0, 0} << 3600 * second;
    QTest::newRow("ms") << QList<int>{0, 0, 0, 0, 250} << second / 4;
    // 30 days overflow 32-bit millisecond counts.
    QTest::newRow("30 days") << QList<int>{30, 0, 0, 0, 0} << 30 * 86400 * second;
    // 86400 + 7200 + 180 + 4 = 93784 seconds, and 5 ms are 50,000 ticks.
    QTest::newRow("all fields") << QList<int>{1, 2, 3, 4, 5} << (93784 * second + 50'000);
}

void tst_DurationAlarm::spanArithmetic()
{
    QFETCH(QList<int>, dhmsm);
    QFETCH(Ticks, span);
    // Not zero, so a result that left out the present time would differ from the expected one.
    const Ticks now = 7 * second;
    DurationAlarmClass alarm([now] { return std::optional<Ticks>(now); });
    QCOMPARE(alarm.setAlarm(dhmsm[0], dhmsm[1], dhmsm[2], dhmsm[3], dhmsm[4]), now + span);
    QCOMPARE(alarm.alarmTime, now + span);
}

void tst_DurationAlarm::unreadableClock()
{
    // An empty optional stands for a failed reading; checkAlarm() then answers -1 instead of one
    // of the time answers.
    DurationAlarmClass alarm([] { return std::optional<Ticks>(); });
    alarm.setAlarm(0, 0, 1, 0, 0);
    QCOMPARE(alarm.checkAlarm(), -1);
}

void tst_DurationAlarm::resetClears()
{
    DurationAlarmClass alarm([] { return std::optional<Ticks>(100 * second); });
    alarm.setAlarm(0, 0, 1, 0, 0);
    QCOMPARE(alarm.reset(), 0);
    QCOMPARE(alarm.alarmTime, Ticks(0));
    // A cleared alarm time of 0 lies before the clock's 100 s, so a reset alarm answers as due.
    QCOMPARE(alarm.checkAlarm(), 1);
}

void tst_DurationAlarm::steadyClockByDefault()
{
    DurationAlarmClass alarm;
    // A zero span sets the alarm to the moment of this call, which has been reached by the time of
    // the check.
    alarm.setAlarm(0, 0, 0, 0, 0);
    QCOMPARE(alarm.checkAlarm(), 1);
    alarm.setAlarm(0, 1, 0, 0, 0);
    QCOMPARE(alarm.checkAlarm(), 0);
}

QTEST_GUILESS_MAIN(tst_DurationAlarm)
#include "tst_durationalarm.moc"
