// The venue-unit data of the place page. The summary loader is shared with
// the shell, which needs it before any page module loads; this module is its
// public address for pages.
export { isRestaurantAccount, isVenueAccount, summarizeHotel, loadHotelSummary } from '../../shell/venue-summary.js?v=112';
