#!/usr/bin/env python3
"""Writes instruments.json: the demo broker's script table (about 300 instruments over NSE, BSE, NFO, MCX, CDS).

Derivative contracts are written as they stand on PRICING_DAY, with the rule the broker rolls them by when it
starts: `expiryRule` (the exchange's expiry day), `series` (0: the nearest contract still trading) and
`symbolPattern` (the trading symbol with its date code open). The broker gives every contract the expiry and
symbol it has on the day it starts, so the table never holds expired contracts.

Deterministic: the same file on every run. Standard library only.
    python3 make_instruments.py [output-path]
"""
import datetime as dt
import json
import math
import os
import sys

# Contract months: a December 2025 series, no longer written (its rows only keep the later tokens where they
# always were), and the series current around December 2026.
LEGACY = dt.date(2025, 12, 1)
CURRENT = [dt.date(2026, 12, 1), dt.date(2027, 1, 1), dt.date(2027, 2, 1)]
# The day the prices below describe, per series (option premiums depend on the time left).
LEGACY_PRICING_DAY = dt.date(2025, 11, 20)
PRICING_DAY = dt.date(2026, 12, 16)
HOLIDAYS = {dt.date(2025, 12, 25), dt.date(2026, 12, 25), dt.date(2027, 1, 26)}
MONTHS = ["JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"]

NSE_EQUITIES = [
    ("RELIANCE", "Reliance Industries", 1545.0), ("TCS", "Tata Consultancy Services", 3420.0),
    ("INFY", "Infosys", 1610.0), ("HDFCBANK", "HDFC Bank", 1012.0), ("ICICIBANK", "ICICI Bank", 1398.0),
    ("SBIN", "State Bank of India", 985.0), ("BHARTIARTL", "Bharti Airtel", 2105.0), ("ITC", "ITC", 412.5),
    ("LT", "Larsen & Toubro", 4020.0), ("HINDUNILVR", "Hindustan Unilever", 2390.0),
    ("KOTAKBANK", "Kotak Mahindra Bank", 2180.0), ("AXISBANK", "Axis Bank", 1265.0),
    ("BAJFINANCE", "Bajaj Finance", 1045.0), ("MARUTI", "Maruti Suzuki India", 16450.0),
    ("ASIANPAINT", "Asian Paints", 2870.0), ("HCLTECH", "HCL Technologies", 1690.0),
    ("WIPRO", "Wipro", 268.4), ("SUNPHARMA", "Sun Pharmaceutical Industries", 1840.0),
    ("TITAN", "Titan Company", 3960.0), ("ULTRACEMCO", "UltraTech Cement", 12150.0),
    ("NTPC", "NTPC", 338.6), ("POWERGRID", "Power Grid Corporation of India", 291.2),
    ("ONGC", "Oil and Natural Gas Corporation", 246.8), ("TATAMOTORS", "Tata Motors", 712.0),
    ("TATASTEEL", "Tata Steel", 171.3), ("JSWSTEEL", "JSW Steel", 1158.0), ("M&M", "Mahindra & Mahindra", 3720.0),
    ("ADANIENT", "Adani Enterprises", 2480.0), ("ADANIPORTS", "Adani Ports and SEZ", 1495.0),
    ("COALINDIA", "Coal India", 392.4), ("NESTLEIND", "Nestle India", 1270.0), ("TECHM", "Tech Mahindra", 1605.0),
    ("BAJAJFINSV", "Bajaj Finserv", 2050.0), ("HDFCLIFE", "HDFC Life Insurance", 782.0),
    ("SBILIFE", "SBI Life Insurance", 2010.0), ("DRREDDY", "Dr. Reddy's Laboratories", 1290.0),
    ("CIPLA", "Cipla", 1530.0), ("DIVISLAB", "Divi's Laboratories", 6480.0), ("GRASIM", "Grasim Industries", 2795.0),
    ("HINDALCO", "Hindalco Industries", 812.0), ("EICHERMOT", "Eicher Motors", 6920.0),
    ("HEROMOTOCO", "Hero MotoCorp", 5610.0), ("BPCL", "Bharat Petroleum Corporation", 362.0),
    ("INDUSINDBK", "IndusInd Bank", 842.0), ("BRITANNIA", "Britannia Industries", 5940.0),
    ("APOLLOHOSP", "Apollo Hospitals Enterprise", 7460.0), ("TATACONSUM", "Tata Consumer Products", 1165.0),
    ("SHRIRAMFIN", "Shriram Finance", 815.0), ("TRENT", "Trent", 4420.0), ("BEL", "Bharat Electronics", 408.0),
    ("ZOMATO", "Zomato", 318.0), ("IRCTC", "Indian Railway Catering and Tourism", 742.0),
    ("DMART", "Avenue Supermarts", 4280.0), ("PIDILITIND", "Pidilite Industries", 1510.0),
    ("DABUR", "Dabur India", 512.0), ("GODREJCP", "Godrej Consumer Products", 1235.0),
    ("HAVELLS", "Havells India", 1540.0), ("SIEMENS", "Siemens", 3210.0), ("DLF", "DLF", 782.0),
    ("VEDL", "Vedanta", 512.0), ("GAIL", "GAIL (India)", 186.4), ("IOC", "Indian Oil Corporation", 151.2),
    ("PNB", "Punjab National Bank", 122.6), ("BANKBARODA", "Bank of Baroda", 284.0),
    ("CANBK", "Canara Bank", 138.5), ("IDEA", "Vodafone Idea", 11.85), ("YESBANK", "Yes Bank", 22.4),
    ("SUZLON", "Suzlon Energy", 58.3), ("IRFC", "Indian Railway Finance Corporation", 128.9),
    ("HAL", "Hindustan Aeronautics", 4690.0),
]
BSE_EQUITIES = ["RELIANCE", "TCS", "INFY", "HDFCBANK", "ICICIBANK", "SBIN", "BHARTIARTL", "ITC", "LT",
                "HINDUNILVR", "KOTAKBANK", "AXISBANK", "MARUTI", "TITAN", "SUNPHARMA", "TATAMOTORS", "TATASTEEL",
                "WIPRO", "NTPC", "ADANIENT", "ZOMATO", "IRCTC", "YESBANK", "SUZLON", "HAL"]

# name, lot, price in the legacy series, price now, volatility
INDICES = [
    ("NIFTY", "NIFTY 50", 75, 24050.0, 26180.0, 0.13, 100, 50),
    ("BANKNIFTY", "NIFTY BANK", 35, 54200.0, 59420.0, 0.15, 500, 100),
    ("FINNIFTY", "NIFTY FINANCIAL SERVICES", 65, 25400.0, 27810.0, 0.15, 100, 50),
    ("MIDCPNIFTY", "NIFTY MIDCAP SELECT", 140, 12900.0, 13760.0, 0.18, 50, 25),
]
STOCK_FUTURES = [("RELIANCE", 500), ("TCS", 175), ("INFY", 400), ("HDFCBANK", 550), ("ICICIBANK", 700),
                 ("SBIN", 750), ("TATAMOTORS", 800), ("TATASTEEL", 5500), ("ITC", 1600), ("LT", 175),
                 ("AXISBANK", 625), ("BHARTIARTL", 475), ("BAJFINANCE", 750), ("ADANIENT", 300),
                 ("MARUTI", 50)]
# symbol, name, lot, price (legacy, now), tick, volatility, option strike step
COMMODITIES = [
    ("CRUDEOIL", "Crude Oil", 100, 5230.0, 5610.0, 1.0, 0.32, 50),
    ("CRUDEOILM", "Crude Oil Mini", 10, 5230.0, 5610.0, 1.0, 0.32, 0),
    ("GOLD", "Gold", 1, 128400.0, 134900.0, 1.0, 0.14, 0),
    ("GOLDM", "Gold Mini", 1, 128300.0, 134850.0, 1.0, 0.14, 0),
    ("SILVER", "Silver", 1, 163200.0, 171500.0, 1.0, 0.22, 0),
    ("SILVERM", "Silver Mini", 1, 163100.0, 171400.0, 1.0, 0.22, 0),
    ("NATURALGAS", "Natural Gas", 1250, 392.0, 336.5, 0.1, 0.55, 10),
    ("COPPER", "Copper", 2500, 1012.0, 1068.0, 0.05, 0.2, 0),
    ("ZINC", "Zinc", 5000, 296.0, 309.0, 0.05, 0.2, 0),
    ("ALUMINIUM", "Aluminium", 5000, 262.0, 271.0, 0.05, 0.18, 0),
]
CURRENCIES = [
    ("USDINR", "US Dollar - Indian Rupee", 1000, 88.62, 90.14, 0.0025),
    ("EURINR", "Euro - Indian Rupee", 1000, 103.15, 105.42, 0.0025),
    ("GBPINR", "Pound Sterling - Indian Rupee", 1000, 117.8, 120.6, 0.0025),
    ("JPYINR", "Japanese Yen - Indian Rupee", 1000, 58.9, 57.65, 0.0025),
]


def month_code(month):
    return "%02d%s" % (month.year % 100, MONTHS[month.month - 1])


def last_weekday(month, weekday):
    nxt = dt.date(month.year + (month.month == 12), month.month % 12 + 1, 1)
    day = nxt - dt.timedelta(days=1)
    while day.weekday() != weekday:
        day -= dt.timedelta(days=1)
    return day


def trading_day_on_or_before(day):
    while day.weekday() >= 5 or day in HOLIDAYS:
        day -= dt.timedelta(days=1)
    return day


def nfo_expiry(month):  # last Tuesday of the month
    return trading_day_on_or_before(last_weekday(month, 1))


def mcx_expiry(month):
    return trading_day_on_or_before(dt.date(month.year, month.month, 19))


def cds_expiry(month):  # two trading days before the month's last trading day
    nxt = dt.date(month.year + (month.month == 12), month.month % 12 + 1, 1)
    day = trading_day_on_or_before(nxt - dt.timedelta(days=1))
    for _ in range(2):
        day = trading_day_on_or_before(day - dt.timedelta(days=1))
    return day


def round_tick(price, tick):
    return round(round(price / tick) * tick, 4)


def option_premium(spot, strike, years, vol, call, tick):
    """Black-Scholes price without rates: a plausible premium, never below one tick."""
    years = max(years, 1.0 / 365)
    sd = vol * math.sqrt(years)
    d1 = (math.log(spot / strike) + sd * sd / 2) / sd
    d2 = d1 - sd
    cdf = lambda x: 0.5 * (1 + math.erf(x / math.sqrt(2)))
    value = spot * cdf(d1) - strike * cdf(d2) if call else strike * cdf(-d2) - spot * cdf(-d1)
    return max(tick, round_tick(value, tick))


class Table:
    def __init__(self):
        self.rows = []
        self.seen = set()
        self.counters = {"NSE": 0, "BSE": 0, "NFO": 0, "MCX": 0, "CDS": 0}
        self.bases = {"NSE": 256001, "BSE": 128000001, "NFO": 9000001, "MCX": 110000001, "CDS": 260000001}

    def token(self, exchange):
        n = self.counters[exchange]
        self.counters[exchange] += 1
        # spread the numbers a little, the way real feeds' tokens look
        return self.bases[exchange] + n * 1283 + (n * n) % 257

    def add(self, symbol, name, exchange, segment, itype, expiry, strike, lot, tick, price, max_lot, roll=None):
        """roll: (expiryRule, series, symbolPattern) for a contract the broker rolls; "legacy" for a row whose
        token is taken but which is not written."""
        key = (exchange, symbol)
        if key in self.seen:
            return
        self.seen.add(key)
        token = self.token(exchange)
        if roll == "legacy":
            return
        row = {
            "id": len(self.rows) + 1,
            "instrumentToken": token,
            "tradingsymbol": symbol,
            "name": name,
            "exchange": exchange,
            "segment": segment,
            "instrumentType": itype,
            "expiry": expiry.isoformat() if expiry else "",
            "strike": strike,
            "lotSize": lot,
            "tickSize": tick,
            "basePrice": round_tick(price, tick),
            "minLot": 1,
            "maxLot": max_lot,
            "active": True,
        }
        if roll:
            row["expiryRule"], row["series"], row["symbolPattern"] = roll
        self.rows.append(row)


def years_between(start, end):
    return max(0.0, (end - start).days / 365.0)


def build():
    t = Table()
    prices = {sym: price for sym, _, price in NSE_EQUITIES}
    names = {sym: name for sym, name, _ in NSE_EQUITIES}

    for sym, name, price in NSE_EQUITIES:
        t.add(sym, name, "NSE", "NSE", "EQ", None, 0, 1, 0.05 if price >= 20 else 0.01, price, 10000)
    for sym in BSE_EQUITIES:
        price = prices[sym] * 1.0004  # the two exchanges never print quite the same
        t.add(sym, names[sym], "BSE", "BSE", "EQ", None, 0, 1, 0.05 if price >= 20 else 0.01, price, 10000)

    def roll(month, rule, pattern):
        """The roll of a monthly contract: legacy rows are not written; the current ones count from CURRENT[0]."""
        if month == LEGACY:
            return "legacy"
        return (rule, CURRENT.index(month), pattern)

    series = [(LEGACY, LEGACY_PRICING_DAY, 3)] + [(m, PRICING_DAY, 4) for m in CURRENT]
    for month, day, idx in series:
        code = month_code(month)
        expiry = nfo_expiry(month)
        for sym, name, lot, legacy, now, vol, step, _ in INDICES:
            spot = legacy if month == LEGACY else now
            carry = 1 + 0.065 * years_between(day, expiry)
            t.add("%s%sFUT" % (sym, code), name, "NFO", "NFO-FUT", "FUT", expiry, 0, lot, 0.05, spot * carry, 24,
                  roll(month, "NFO-MONTHLY", sym + "{MONTH}FUT"))
        if month in (LEGACY, CURRENT[0], CURRENT[1]):
            for sym, lot in STOCK_FUTURES:
                spot = prices[sym] * (0.93 if month == LEGACY else 1.0)
                carry = 1 + 0.065 * years_between(day, expiry)
                t.add("%s%sFUT" % (sym, code), names[sym], "NFO", "NFO-FUT", "FUT", expiry, 0, lot, 0.05,
                      spot * carry, 100, roll(month, "NFO-MONTHLY", sym + "{MONTH}FUT"))

    def options(sym, name, exchange, segment, month_text, expiry, spot, strikes, lot, tick, vol, day, max_lot,
                rolled):
        """rolled: (expiryRule, series, date placeholder) or "legacy"."""
        for strike in strikes:
            for kind in ("CE", "PE"):
                premium = option_premium(spot, strike, years_between(day, expiry), vol, kind == "CE", tick)
                how = rolled if rolled == "legacy" else (rolled[0], rolled[1], "%s%s%d%s" % (sym, rolled[2], strike, kind))
                t.add("%s%s%d%s" % (sym, month_text, strike, kind), name, exchange, segment, kind, expiry, strike,
                      lot, tick, premium, max_lot, how)

    # index options: monthly (NIFTY26DEC26000CE) and weekly (NIFTY26122226000CE) forms
    nifty = INDICES[0]
    bank = INDICES[1]
    options("NIFTY", nifty[1], "NFO", "NFO-OPT", "25DEC", nfo_expiry(LEGACY), nifty[3],
            range(23800, 24201, 100), nifty[2], 0.05, nifty[5], LEGACY_PRICING_DAY, 24, "legacy")
    weekly_2025 = dt.date(2025, 12, 4)
    options("NIFTY", nifty[1], "NFO", "NFO-OPT", weekly_2025.strftime("%y%m%d"), weekly_2025, nifty[3],
            range(23900, 24101, 100), nifty[2], 0.05, nifty[5], LEGACY_PRICING_DAY, 24, "legacy")
    options("NIFTY", nifty[1], "NFO", "NFO-OPT", "26DEC", nfo_expiry(CURRENT[0]), nifty[4],
            range(25800, 26601, 100), nifty[2], 0.05, nifty[5], PRICING_DAY, 24, ("NFO-MONTHLY", 0, "{MONTH}"))
    options("NIFTY", nifty[1], "NFO", "NFO-OPT", "27JAN", nfo_expiry(CURRENT[1]), nifty[4],
            range(26000, 26401, 100), nifty[2], 0.05, nifty[5], PRICING_DAY, 24, ("NFO-MONTHLY", 1, "{MONTH}"))
    for n, weekly in enumerate((dt.date(2026, 12, 22), dt.date(2027, 1, 5))):
        options("NIFTY", nifty[1], "NFO", "NFO-OPT", weekly.strftime("%y%m%d"), weekly, nifty[4],
                range(26000, 26301, 100), nifty[2], 0.05, nifty[5], PRICING_DAY, 24, ("NFO-WEEKLY", n, "{DAY}"))
    options("BANKNIFTY", bank[1], "NFO", "NFO-OPT", "26DEC", nfo_expiry(CURRENT[0]), bank[4],
            range(58500, 60001, 500), bank[2], 0.05, bank[5], PRICING_DAY, 24, ("NFO-MONTHLY", 0, "{MONTH}"))
    options("BANKNIFTY", bank[1], "NFO", "NFO-OPT", "27JAN", nfo_expiry(CURRENT[1]), bank[4],
            range(59000, 60001, 500), bank[2], 0.05, bank[5], PRICING_DAY, 24, ("NFO-MONTHLY", 1, "{MONTH}"))

    for month, day in [(LEGACY, LEGACY_PRICING_DAY), (CURRENT[0], PRICING_DAY), (CURRENT[1], PRICING_DAY)]:
        code = month_code(month)
        expiry = mcx_expiry(month)
        for sym, name, lot, legacy, now, tick, vol, step in COMMODITIES:
            spot = legacy if month == LEGACY else now
            t.add("%s%sFUT" % (sym, code), name, "MCX", "MCX-FUT", "FUT", expiry, 0, lot, tick, spot, 100,
                  roll(month, "MCX-MONTHLY", sym + "{MONTH}FUT"))
            if step and month != LEGACY:
                centre = round(spot / step) * step
                options(sym, name, "MCX", "MCX-OPT", code, expiry, spot,
                        range(int(centre - step), int(centre + step) + 1, step), lot, tick, vol, day, 100,
                        ("MCX-MONTHLY", CURRENT.index(month), "{MONTH}"))

    for month, day in [(LEGACY, LEGACY_PRICING_DAY), (CURRENT[0], PRICING_DAY), (CURRENT[1], PRICING_DAY)]:
        code = month_code(month)
        expiry = cds_expiry(month)
        for sym, name, lot, legacy, now, tick in CURRENCIES:
            spot = legacy if month == LEGACY else now
            t.add("%s%sFUT" % (sym, code), name, "CDS", "CDS-FUT", "FUT", expiry, 0, lot, tick, spot, 100,
                  roll(month, "CDS-MONTHLY", sym + "{MONTH}FUT"))
        if month != LEGACY:
            usd = CURRENCIES[0]
            options("USDINR", usd[1], "CDS", "CDS-OPT", code, expiry, usd[4], range(89, 92), usd[2], 0.0025,
                    0.05, day, 100, ("CDS-MONTHLY", CURRENT.index(month), "{MONTH}"))
    return t.rows


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                              "instruments.json")
    rows = build()
    with open(out, "w", encoding="utf-8") as f:
        json.dump(rows, f, indent=1, ensure_ascii=False)
        f.write("\n")
    by_exchange = {}
    for row in rows:
        by_exchange[row["exchange"]] = by_exchange.get(row["exchange"], 0) + 1
    print("wrote %d instruments to %s: %s" % (len(rows), out,
                                              ", ".join("%s %d" % kv for kv in sorted(by_exchange.items()))))


if __name__ == "__main__":
    main()
