// The coworking floor's printed pages: the 80 mm session receipt (a pop-up the desktop
// bridge prints silently on the thermal printer) and the report's CSV and A4 sheet.
import { state } from '../../state.js?v=112';
import { printPopup, openPrintWindow, writePrintWindow, saveCsv } from './shared.js?v=112';
import { coworkingReceiptHtml, coworkingReportHtml, reportCsvRows } from './coworking-data.js?v=112';

export const RECEIPT_FEATURES = 'width=360,height=600';
export const REPORT_FEATURES = 'width=760,height=900';
const RECEIPT_BLOCKED = 'اسمح بالنوافذ المنبثقة عشان الفاتورة تتطبع';

const venue = () => {
  const v = state.me?.venue_name;
  return v === null || v === undefined || String(v).trim() === '' ? '' : String(v);
};

export const receiptHtml = (spaceName, session, answer) => coworkingReceiptHtml({ spaceName, session, answer, venueName: venue(), printedAt: new Date() });

// Opens the receipt's window now (inside the click) so it is not blocked; null when it is.
export const openReceiptWindow = () => openPrintWindow(RECEIPT_FEATURES, RECEIPT_BLOCKED);
export const writeReceipt = (win, spaceName, session, answer) => writePrintWindow(win, receiptHtml(spaceName, session, answer));

export function printCoworkingReceipt(spaceName, session, answer) {
  return printPopup(receiptHtml(spaceName, session, answer), RECEIPT_FEATURES, RECEIPT_BLOCKED);
}

// kind 'csv' saves the daily rows; 'pdf' opens the printable sheet.
export function exportCoworkingReport(report, kind = 'csv') {
  const days = Math.max(0, Math.floor(Number(report?.days)) || 0);
  if (kind === 'csv') return saveCsv(`coworking-report-${days}d.csv`, reportCsvRows(report));
  return printPopup(coworkingReportHtml(report, { venueName: venue() || 'Zellamo', printedAt: new Date() }), REPORT_FEATURES);
}
