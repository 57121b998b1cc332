// The team page's rules as tables: the add form's checks (the password as typed), the new
// password (trimmed), role labels, the account row's detail line, the figures, the report's
// ranking label and the recent shifts cut at twelve.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  newPassword, newPasswordError, periodDays, recentShifts, reportFigures, reportLabel, reportRanking, roleLabel, staffBody,
  staffDetail, staffErrors, staffFigures, staffName, teamSub, SHORT_NAME, SHORT_PASSWORD, SHORT_USERNAME,
} from '../../dist/js/pages/team/logic.js?v=112';

const good = { display_name: 'مينا', username: 'mina', password: 'secret1' };

test('add form: short name, user name and password are refused; six spaces pass as typed', () => {
  const cases = [
    [{ ...good, display_name: ' a ' }, { display_name: SHORT_NAME }],
    [{ ...good, display_name: '  ' }, { display_name: SHORT_NAME }],
    [{ ...good, username: 'ab' }, { username: SHORT_USERNAME }],
    [{ ...good, username: ' ab ' }, { username: SHORT_USERNAME }],
    [{ ...good, password: '12345' }, { password: SHORT_PASSWORD }],
    [{ ...good, password: '      ' }, null],
    [{ display_name: 'ab', username: 'abc', password: '123456' }, null],
    [{}, { display_name: SHORT_NAME, username: SHORT_USERNAME, password: SHORT_PASSWORD }],
  ];
  for (const [values, want] of cases) assert.deepEqual(staffErrors(values), want, JSON.stringify(values));
});

test('add body: name and user name trimmed, password untouched, unknown or missing role is a cashier', () => {
  assert.deepEqual(staffBody({ display_name: '  مينا عادل ', username: ' mina ', password: '  pass  ', role: 'kitchen' }),
    { display_name: 'مينا عادل', username: 'mina', password: '  pass  ', role: 'kitchen' });
  assert.equal(staffBody({ ...good, password: '      ' }).password, '      ');
  for (const role of [undefined, '', 'waiter', '__proto__']) assert.equal(staffBody({ ...good, role }).role, 'cashier', String(role));
});

test('new password: checked and sent trimmed', () => {
  const cases = [
    ['      ', SHORT_PASSWORD, ''],
    [' abcdef ', '', 'abcdef'],
    ['abcde ', SHORT_PASSWORD, 'abcde'],
    ['١٢٣٤٥٦', '', '١٢٣٤٥٦'],
    [null, SHORT_PASSWORD, ''],
  ];
  for (const [typed, error, sent] of cases) {
    assert.equal(newPasswordError(typed), error, JSON.stringify(typed));
    assert.equal(newPassword(typed), sent, JSON.stringify(typed));
  }
  assert.equal(SHORT_PASSWORD, 'كلمة المرور 6 أحرف على الأقل');
});

test('role labels, names, sub-tabs and periods', () => {
  const roles = [['cashier', 'كاشير'], ['reception', 'رسبشن فندق'], ['kitchen', 'مطبخ وروم سيرفس'], ['housekeeping', 'إشراف وصيانة'], ['waiter', 'كاشير'], [undefined, 'كاشير'], ['constructor', 'كاشير']];
  for (const [role, label] of roles) assert.equal(roleLabel(role), label, String(role));
  assert.equal(staffName({ display_name: '  ', username: 'mina' }), 'mina');
  assert.equal(staffName({ display_name: ' مينا ', username: 'mina' }), 'مينا');
  assert.deepEqual([teamSub('report'), teamSub('staff'), teamSub('x'), teamSub(undefined)], ['report', 'staff', 'staff', 'staff']);
  assert.deepEqual([periodDays(7), periodDays('90'), periodDays(14), periodDays(undefined)], [7, 90, 30, 30]);
});

test('detail line: with and without the last login', () => {
  const item = { username: 'mina', role: 'kitchen', today_sales: 1250.5, today_cards: 3, month_sales: '4000' };
  assert.equal(staffDetail(item), '@mina · مطبخ وروم سيرفس · اليوم: 1,250.5 ج (3 كارت) · 30 يوم: 4,000 ج');
  const seen = staffDetail({ ...item, last_login_at: '2025-03-04 09:05:00' });
  assert.match(seen, /^@mina · مطبخ وروم سيرفس · اليوم: 1,250\.5 ج \(3 كارت\) · 30 يوم: 4,000 ج · آخر دخول 4 مارس، 9:05 ص$/);
  assert.equal(staffDetail({ username: 'x', role: 'robot' }), '@x · كاشير · اليوم: 0 ج (0 كارت) · 30 يوم: 0 ج');
});

test('figures of both tabs', () => {
  const staff = staffFigures([{ is_active: true, today_sales: 10.25 }, { is_active: false, today_sales: 5 }, { today_sales: 'x' }]);
  assert.deepEqual(staff.map((f) => [f.value, f.detail]), [['3', '2 حساب شغال'], ['15.25 ج', 'من حسابات الكاشير']]);
  const report = reportFigures({ items: [{ total_sales: 100, cards_count: 4 }, { total_sales: 20.5, cards_count: 1 }], recent_shifts: [{}, {}, {}] }, 7);
  assert.deepEqual(report.map((f) => [f.label, f.value, f.detail]), [['مبيعات الفترة (7 يوم)', '120.5 ج', '5 كارت'], ['عدد الموظفين النشطين', '2', '3 وردية مقفولة']]);
});

test('report label with and without a user name; ranking value and shown figure', () => {
  assert.equal(reportLabel({ name: 'مينا', username: 'mina', shifts_count: 4 }), 'مينا (@mina) · 4 وردية');
  assert.equal(reportLabel({ name: 'صاحب المكان', shifts_count: 9 }), 'صاحب المكان · 9 وردية');
  assert.equal(reportLabel({ name: 'سيد', username: '', shifts_count: 0 }), 'سيد · 0 وردية');
  assert.deepEqual(reportRanking([{ name: 'مينا', username: 'mina', total_sales: 1500, cards_count: 12, shifts_count: 2 }, null]),
    [{ label: 'مينا (@mina) · 2 وردية', value: 1500, display: '1,500 ج (12 كارت)' }]);
});

test('recent shifts: at most twelve, the owner for a missing seller, note joined', () => {
  const list = Array.from({ length: 15 }, (_, i) => ({ staff_name: i % 2 ? 'مينا' : '', closed_at: '2025-03-04 18:30:00', note: i === 1 ? ' عجز ' : '', total_amount: 100 + i, cards_count: i }));
  const rows = recentShifts(list);
  assert.equal(rows.length, 12);
  assert.deepEqual(rows[0], { title: 'صاحب المكان', detail: '4 مارس، 6:30 م', tag: '100 ج (0)' });
  assert.deepEqual(rows[1], { title: 'مينا', detail: '4 مارس، 6:30 م · عجز', tag: '101 ج (1)' });
  assert.deepEqual(recentShifts(undefined), []);
});
