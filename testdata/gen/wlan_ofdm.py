"""OFDM preamble and symbol building blocks of IEEE 802.11a/n, written from
the standard's definitions (clause 17 of 802.11a for the legacy training
fields and pilots, clause 20 of 802.11n for the HT long training and the HT
pilot values), at 40 MHz working samples (128-point grid, 312.5 kHz
subcarrier spacing).

Everything is in signed subcarrier numbers; helpers place sequences on the
128-point grid for the nine packet modes (0 legacy 20 MHz, 1 legacy
duplicate, 2 legacy upper, 3 legacy lower, 4 HT 20 MHz, 5 HT 40 MHz, 6 HT
duplicate, 7 HT upper, 8 HT lower)."""

import numpy as np

# 802.11a eq. (17-6): L-STF, sqrt(13/6) x (1 + j) x sign at subcarriers -26..26.
L_STF_SIGNS = {-24: 1, -20: -1, -16: 1, -12: -1, -8: -1, -4: 1, 4: -1, 8: -1, 12: 1, 16: 1, 20: 1, 24: 1}

# 802.11a eq. (17-8): L-LTF at subcarriers -26..26 (DC 0).
L_LTF = [1, 1, -1, -1, 1, 1, -1, 1, -1, 1, 1, 1, 1, 1, 1, -1, -1, 1, 1, -1, 1, -1, 1, 1, 1, 1,
         0, 1, -1, -1, 1, 1, -1, 1, -1, 1, -1, -1, -1, -1, -1, 1, 1, -1, -1, 1, -1, 1, -1, 1, 1, 1, 1]

# 802.11n eq. (20-23): HT-LTF of 20 MHz at -28..28.
HT_LTF20 = [1, 1] + L_LTF + [-1, -1]

# 802.11n eq. (20-24): HT-LTF of 40 MHz at -58..58, written out.
HT_LTF40 = [1, 1, -1, -1, 1, 1, -1, 1, -1, 1, 1, 1, 1, 1, 1, -1, -1, 1, 1, -1, 1, -1, 1, 1, 1, 1, 1,
            1, -1, -1, 1, 1, -1, 1, -1, 1, -1, -1, -1, -1, -1, 1, 1, -1, -1, 1, -1, 1, -1, 1, 1, 1, 1,
            -1, -1, -1, 1, 0, 0, 0, -1, 1, 1, -1,
            1, 1, -1, -1, 1, 1, -1, 1, -1, 1, 1, 1, 1, 1, 1, -1, -1, 1, 1, -1, 1, -1, 1, 1, 1, 1, 1,
            1, -1, -1, 1, 1, -1, 1, -1, 1, -1, -1, -1, -1, -1, 1, 1, -1, -1, 1, -1, 1, -1, 1, 1, 1, 1]

# 802.11n Table 20-19: pilot values of 20 MHz, subcarriers -21, -7, 7, 21,
# rows iSTS = 1..N_STS for N_STS = 1, 2, 3, 4.
HT_PILOTS20 = {1: [[1, 1, 1, -1]],
               2: [[1, 1, -1, -1], [1, -1, -1, 1]],
               3: [[1, 1, -1, -1], [1, -1, 1, -1], [-1, 1, 1, -1]],
               4: [[1, 1, 1, -1], [1, 1, -1, 1], [1, -1, 1, 1], [-1, 1, 1, 1]]}
# 802.11n Table 20-20: 40 MHz, subcarriers -53, -25, -11, 11, 25, 53.
HT_PILOTS40 = {1: [[1, 1, 1, -1, -1, 1]],
               2: [[1, 1, -1, -1, -1, -1], [1, 1, 1, -1, 1, 1]],
               3: [[1, 1, -1, -1, -1, -1], [1, 1, 1, -1, 1, 1], [1, -1, 1, -1, -1, 1]],
               4: [[1, 1, -1, -1, -1, -1], [1, 1, 1, -1, 1, 1], [1, -1, 1, -1, -1, 1],
                   [-1, 1, 1, 1, -1, 1]]}

# 802.11a eq. (17-25): the first pilot polarities as printed in the standard.
POLARITY_PRINTED = [1, 1, 1, 1, -1, -1, -1, 1, -1, -1, -1, -1, 1, 1, -1, 1, -1, -1, 1, 1, -1, 1, 1, -1,
                    1, 1, 1, 1, 1, 1, -1, 1]

MODES_CENTRES = {0: [0], 1: [32, -32], 2: [32], 3: [-32], 4: [0], 6: [32, -32], 7: [32], 8: [-32]}


def scrambler_bits(n, state=0x7F):
    """Output of the scrambler x^7 + x^4 + 1 (802.11a 17.3.5.4)."""
    reg = [(state >> k) & 1 for k in range(7)]  # reg[k] = x^(k+1)
    out = []
    for _ in range(n):
        b = reg[6] ^ reg[3]
        out.append(b)
        reg = [b] + reg[:6]
    return np.array(out)


def polarity():
    return 1 - 2 * scrambler_bits(127)


def long_training_signs(mode):
    """The long-training value of every subcarrier -64..63 (dict)."""
    s = {}
    if mode == 5:
        for k, v in zip(range(-58, 59), HT_LTF40):
            s[k] = v
        return s
    seq, first = (L_LTF, -26) if mode <= 3 else (HT_LTF20, -28)
    for c in MODES_CENTRES[mode]:
        for k, v in enumerate(seq):
            s[c + first + k] = v
    return s


def short_training_signs(mode):
    s = {}
    centres = {0: [0], 4: [0], 2: [32], 7: [32], 3: [-32], 8: [-32]}.get(mode, [32, -32])
    for c in centres:
        for k, v in L_STF_SIGNS.items():
            s[c + k] = v
    return s


def on_grid(signs, n):
    """Natural-order array of n bins; bin m is subcarrier m x (128 / n)."""
    step = 128 // n
    x = np.zeros(n)
    for k, v in signs.items():
        x[(k // step) % n] = v
    return x


def upper_turn(x, mode):
    """Both-halves modes turn their non-negative subcarriers by +90 degrees."""
    x = x.astype(complex)
    if mode in (1, 5, 6):
        x[: len(x) // 2] *= 1j
    return x


def long_spectrum(mode):
    return upper_turn(on_grid(long_training_signs(mode), 128), mode)


def short_spectrum(mode):
    return upper_turn(on_grid(short_training_signs(mode), 32) * (1 + 1j) / np.sqrt(2), mode)


def pilot_subcarriers(mode):
    if mode == 5:
        return [11, 25, 53, -53, -25, -11]
    return [c + p for c in MODES_CENTRES[mode] for p in (7, 21, -21, -7)]


def maps(mode):
    """(short-training, used-carrier, carrier-kind) maps, shifted order."""
    if mode in (1, 6):
        lo, hi = maps(3 if mode == 1 else 8), maps(2 if mode == 1 else 7)
        return tuple(np.concatenate([a[:64], b[64:]]) for a, b in zip(lo, hi))
    if mode == 5:
        used = [k for k in range(-58, 59) if abs(k) >= 2]
    else:
        half = 26 if mode <= 3 else 28
        c = MODES_CENTRES[mode][0]
        used = [c + k for k in range(-half, half + 1) if k != 0]
    u = np.zeros(128, dtype=int)
    u[np.array(used) + 64] = 1
    kind = u.copy()
    kind[np.array(pilot_subcarriers(mode)) + 64] = 2
    st = np.zeros(128, dtype=int)
    for k, v in short_training_signs(mode).items():
        if v:
            st[k + 64] = 1
    return st, u, kind


def signal_mode(mode):
    return {4: 0, 5: 1, 6: 1, 7: 2, 8: 3}.get(mode, mode)


def carrier_map(mode, signal_type):
    st, used, kind = maps(mode)
    _, sig_used, sig_kind = maps(signal_mode(mode))
    if signal_type in (7, 27, 28):
        return sig_kind
    if signal_type in (3, 24):
        return st
    if signal_type == 4:
        return sig_used
    if signal_type == 25:
        return used
    return kind


def legacy_preamble(mode=0, fs_grid=128):
    """L-STF (ten 0.8 us periods, 320) and L-LTF (320) at 40 MHz for a
    mode, unit power per used tone in the spectrum (the standard's
    normalisation is left to the caller)."""
    sts = np.fft.ifft(short_spectrum(mode)) * 32
    lts = np.fft.ifft(long_spectrum(mode)) * 128
    return np.concatenate([np.tile(sts, 10), lts[64:], lts, lts])


# ---------------------------------------------------------------------------
# 20 MHz legacy packets (64-point grid, 802.11a clause 17) and their 40 MHz form.

LEGACY_PILOTS = {-21: 1, -7: 1, 7: 1, 21: -1}
LEGACY_DATA = [k for k in range(-26, 27) if k != 0 and k not in LEGACY_PILOTS]


def symbol20(tones):
    """One 20 MHz OFDM symbol (64 + 16 guard) of a dict subcarrier -> value."""
    x = np.zeros(64, complex)
    for k, v in tones.items():
        x[k % 64] = v
    t = np.fft.ifft(x)
    return np.concatenate([t[-16:], t])


def legacy_packet20(n_symbols, rng):
    """L-STF, L-LTF and n BPSK data symbols with their pilots (polarity p[n+1]),
    scaled as in 802.11a (sqrt(13/6) on the short training). Returns the
    samples, the data tone values per symbol."""
    parts = [legacy_preamble20()]
    pol = polarity()
    data = []
    for n in range(n_symbols):
        values = {k: rng.choice([-1.0, 1.0]) for k in LEGACY_DATA}
        tones = dict(values)
        for k, v in LEGACY_PILOTS.items():
            tones[k] = v * pol[(n + 1) % 127]
        data.append(values)
        parts.append(symbol20(tones))
    return np.concatenate(parts), data


def to_40mhz(x20):
    from scipy.signal import resample_poly
    return resample_poly(x20, 2, 1)


# ---------------------------------------------------------------------------
# The SIGNAL field (802.11a 17.3.4) and its coding: convolutional code
# (17.3.5.5), interleaver (17.3.5.6), BPSK mapping (17.3.5.7).

# RATE field R1..R4 of each data rate (Mbit/s), Table 80.
RATE_BITS = {6: [1, 1, 0, 1], 9: [1, 1, 1, 1], 12: [0, 1, 0, 1], 18: [0, 1, 1, 1],
             24: [1, 0, 0, 1], 36: [1, 0, 1, 1], 48: [0, 0, 0, 1], 54: [0, 0, 1, 1]}
# Coded bits per symbol and data bits per symbol of each rate.
RATE_NCBPS = {6: 48, 9: 48, 12: 96, 18: 96, 24: 192, 36: 192, 48: 288, 54: 288}
RATE_NDBPS = {6: 24, 9: 36, 12: 48, 18: 72, 24: 96, 36: 144, 48: 192, 54: 216}


def _taps(octal):
    """Delays 0..6 tapped by a generator written in octal (MSB = delay 0)."""
    return [d for d in range(7) if (octal >> (6 - d)) & 1]


def conv_encode(bits):
    """Rate 1/2, K = 7: outputs A (g0 = 133 octal) then B (g1 = 171 octal)
    per input bit, the register starting at zero."""
    ta, tb = _taps(0o133), _taps(0o171)
    reg = [0] * 7
    out = []
    for b in bits:
        reg = [int(b)] + reg[:6]
        out.append(sum(reg[d] for d in ta) % 2)
        out.append(sum(reg[d] for d in tb) % 2)
    return np.array(out)


def interleave(bits, ncbps, nbpsc):
    """The two permutations of 17.3.5.6: coded bit k goes to position j."""
    s = max(nbpsc // 2, 1)
    out = np.zeros(ncbps, int)
    for k in range(ncbps):
        i = (ncbps // 16) * (k % 16) + k // 16
        j = s * (i // s) + (i + ncbps - (16 * i) // ncbps) % s
        out[j] = bits[k]
    return out


def signal_bits(rate, length):
    """RATE, reserved, LENGTH (LSB first), even parity, six tail bits."""
    b = list(RATE_BITS[rate]) + [0] + [(length >> k) & 1 for k in range(12)]
    b.append(sum(b) % 2)
    return np.array(b + [0] * 6)


def signal_tones(bits24, polarity_index=0, qbpsk=False):
    """One 20 MHz BPSK symbol of 24 uncoded bits (coded, interleaved, mapped
    0 -> -1, 1 -> +1) with the legacy pilots: dict subcarrier -> value; QBPSK
    puts the data on the Q axis (HT-SIG)."""
    coded = interleave(conv_encode(bits24), 48, 1)
    unit = 1j if qbpsk else 1
    tones = {k: unit * (2.0 * c - 1) for k, c in zip(LEGACY_DATA, coded)}
    p = polarity()[polarity_index % 127]
    for k, v in LEGACY_PILOTS.items():
        tones[k] = v * p
    return tones


def legacy_preamble20():
    """L-STF (160) and L-LTF (160) at 20 MHz, scaled as in 802.11a."""
    stf = np.zeros(64, complex)
    for k, v in L_STF_SIGNS.items():
        stf[k % 64] = np.sqrt(13 / 6) * v * (1 + 1j)
    sts = np.fft.ifft(stf)
    ltf = np.zeros(64, complex)
    for k, v in zip(range(-26, 27), L_LTF):
        ltf[k % 64] = v
    lts = np.fft.ifft(ltf)
    return np.concatenate([np.tile(sts, 10)[:160], lts[32:], lts, lts])


def legacy_frame20(rate, length, data_tones):
    """Preamble, the SIGNAL of rate and length, then the given symbols (dicts
    subcarrier -> value, pilots included by the caller)."""
    parts = [legacy_preamble20(), symbol20(signal_tones(signal_bits(rate, length)))]
    parts += [symbol20(t) for t in data_tones]
    return np.concatenate(parts)


def legacy_frame40(rate, length, data_tones):
    """legacy_frame20's packet built on the 40 MHz grid (128-point symbols,
    32-sample guards, tones at the same subcarriers): each field is exactly
    periodic at 40 MHz, where a packet built at 20 MHz and interpolated is
    not (its symbols switch between two 20 MHz samples and leak into the
    40 MHz samples in between)."""
    lltf = grid_symbol(ltf_tones(L_LTF, -26), 0)
    parts = [short_training_field(stf_tones()), np.concatenate([lltf[64:], lltf, lltf]),
             grid_symbol(signal_tones(signal_bits(rate, length)), 32)]
    parts += [grid_symbol(t, 32) for t in data_tones]
    return np.concatenate(parts)


def bpsk_data_tones(n_symbols, rng, first_polarity=1):
    """n random BPSK data symbols with pilots p[n + first_polarity]."""
    pol = polarity()
    out = []
    for n in range(n_symbols):
        tones = {k: rng.choice([-1.0, 1.0]) for k in LEGACY_DATA}
        for k, v in LEGACY_PILOTS.items():
            tones[k] = v * pol[(n + first_polarity) % 127]
        out.append(tones)
    return out


# ---------------------------------------------------------------------------
# 802.11n HT packets on the 128-point grid at 40 MHz (20 MHz channel, mode 4):
# HT-SIG (20.3.9.4.3) with its CRC (20.3.9.4.4), the HT long-training mapping
# matrix P (20.3.9.4.6), cyclic shifts (Tables 20-8 and 20-9), mixed-mode
# and green-field formats.

# P_HTLTF, rows = space-time streams, columns = HT-LTF number.
P_HTLTF = np.array([[1, -1, 1, 1], [1, 1, -1, 1], [1, 1, 1, -1], [-1, 1, 1, 1]])
# Cyclic shifts in 40 MHz samples (25 ns each): legacy fields per transmit
# chain (0, -200 ns) and HT fields per space-time stream (0, -400 ns).
LEGACY_CSD = {1: [0], 2: [0, -8]}
HT_CSD = {1: [0], 2: [0, -16]}


def crc8(bits):
    """CRC of the HT-SIG bits: G(D) = D^8 + D^2 + D + 1, register preset to
    ones, output complemented, c7 first."""
    reg = [1] * 8  # reg[i] holds the coefficient of D^i
    for b in bits:
        fb = int(b) ^ reg[7]
        reg = [fb, reg[0] ^ fb, reg[1] ^ fb] + reg[2:7]
    return [1 - reg[i] for i in range(7, -1, -1)]


def ht_sig_bits(mcs, length=100, cbw=0, stbc=0, sgi=0, ness=0, smoothing=1, not_sounding=1, aggregation=0,
                fec=0):
    """HT-SIG1 and HT-SIG2 (24 bits each, transmitted first to last)."""
    b1 = [(mcs >> k) & 1 for k in range(7)] + [cbw] + [(length >> k) & 1 for k in range(16)]
    b2 = [smoothing, not_sounding, 1, aggregation, stbc & 1, (stbc >> 1) & 1, fec, sgi, ness & 1, (ness >> 1) & 1]
    return np.array(b1), np.array(b2 + crc8(b1 + b2) + [0] * 6)


def short_training_field(tones, csd=0):
    """L-STF or HT-GF-STF: 8 us, ten periods of 0.8 us (320 samples)."""
    period = grid_symbol(tones, 0, csd)[:32]
    return np.tile(period, 10)


def grid_symbol(tones, guard, csd=0):
    """One symbol of 128 + guard samples at 40 MHz from subcarrier -> value,
    cyclically shifted by csd samples."""
    X = np.zeros(128, complex)
    for k, v in tones.items():
        X[k % 128] = v * np.exp(-2j * np.pi * k * csd / 128)
    t = np.fft.ifft(X)
    return np.concatenate([t[len(t) - guard:], t]) if guard else t


def stf_tones():
    return {k: np.sqrt(13 / 6) * v * (1 + 1j) for k, v in L_STF_SIGNS.items()}


def ltf_tones(seq, first):
    return {first + i: v for i, v in enumerate(seq) if v}


HT_DATA20 = [k for k in range(-28, 29) if k and k not in LEGACY_PILOTS]
HT_PILOTS40_AT = (-53, -25, -11, 11, 25, 53)
HT_DATA40 = [k for k in range(-58, 59) if abs(k) >= 2 and k not in HT_PILOTS40_AT]
MCS_NBPSC = [1, 2, 2, 4, 4, 6, 6, 6]


def turn40(tones):
    """40 MHz: the upper subchannel (positive subcarriers) turned by +90 degrees."""
    return {k: v * (1j if k > 0 else 1) for k, v in tones.items()}


def dup40(tones):
    """A 20 MHz field in both halves of a 40 MHz channel, the upper one turned."""
    return turn40({**{k - 32: v for k, v in tones.items()}, **{k + 32: v for k, v in tones.items()}})


def ht_data(streams, mcs, n_data, rng, stbc=0, z=3, bw40=False):
    """Data symbols of each space-time stream (tone dicts with pilots,
    20.3.11.10: pilot value of pilot j in symbol n from row iSTS, element
    (n + j) mod 4, times p[n + z]) and the sent points/bit numbers of each
    spatial stream. STBC (one spatial stream on two space-time streams) sends
    x0, x1 on the first and -conj(x1), conj(x0) on the second."""
    nsts = streams + stbc
    nbpsc = MCS_NBPSC[mcs % 8]
    pol = polarity()
    data_at = HT_DATA40 if bw40 else HT_DATA20
    sent = [[random_data_tones(data_at, nbpsc, rng) for _ in range(n_data)] for _ in range(streams)]
    sts = [[dict(sent[t][n][0]) for n in range(n_data)] for t in range(streams)]
    if stbc:
        second = []
        for n in range(n_data):
            m = n - n % 2
            a, b = sent[0][m][0], sent[0][m + 1][0]
            second.append({k: (-np.conj(b[k]) if n % 2 == 0 else np.conj(a[k])) for k in data_at})
        sts.append(second)
    for i in range(nsts):
        for n in range(n_data):
            if bw40:
                for j, k in enumerate(HT_PILOTS40_AT):
                    sts[i][n][k] = HT_PILOTS40[nsts][i][(n + j) % 6] * pol[(n + z) % 127]
                sts[i][n] = turn40(sts[i][n])
            else:
                for j, k in enumerate((-21, -7, 7, 21)):
                    sts[i][n][k] = HT_PILOTS20[nsts][i][(n + j) % 4] * pol[(n + z) % 127]
    return sts, sent


def ht_packet(streams, mcs, fmt="mixed", n_data=4, rng=None, stbc=0, sgi=0, lsig_rate=6, tx=None, bw40=False):
    """Transmit signals (one per transmit chain, direct mapping) of an HT
    packet in a 20 MHz channel, or a 40 MHz one (legacy fields and HT-SIG
    duplicated, upper subchannel turned); fmt 'mixed' or 'greenfield'. Returns the
    list of chains, the sample offsets of the fields (dict) and the sent
    points and bit numbers per spatial stream and data symbol."""
    rng = rng or np.random.default_rng(0)
    nsts = streams + stbc
    tx = tx or nsts
    n_ltf = {1: 1, 2: 2, 3: 4, 4: 4}[nsts]
    sig1, sig2 = ht_sig_bits(mcs, cbw=int(bw40), stbc=stbc, sgi=sgi)
    sts, sent = ht_data(streams, mcs, n_data, rng, stbc, 3 if fmt == "mixed" else 2, bw40)
    legacy = dup40 if bw40 else (lambda t: t)
    ht_ltf = turn40(ltf_tones(HT_LTF40, -58)) if bw40 else ltf_tones(HT_LTF20, -28)
    chains, offsets = [], {}
    for c in range(tx):
        lc, hc = LEGACY_CSD[tx][c], HT_CSD[min(nsts, 2)][min(c, 1)]
        parts, pos = [], 0

        def add(name, x):
            nonlocal pos
            offsets.setdefault(name, pos)
            parts.append(x)
            pos += len(x)
        lltf = grid_symbol(legacy(ltf_tones(L_LTF, -26)), 0, lc)
        htltf = [grid_symbol({k: v * P_HTLTF[c][n] for k, v in ht_ltf.items()}, 0, hc) for n in range(n_ltf)]
        if fmt == "mixed":
            add("stf", short_training_field(legacy(stf_tones()), lc))
            add("ltf", np.concatenate([lltf[64:], lltf, lltf]))
            add("lsig", grid_symbol(legacy(signal_tones(signal_bits(lsig_rate, 100), 0)), 32, lc))
            add("htsig1", grid_symbol(legacy(signal_tones(sig1, 1, qbpsk=True)), 32, lc))
            add("htsig2", grid_symbol(legacy(signal_tones(sig2, 2, qbpsk=True)), 32, lc))
            add("htstf", grid_symbol(legacy(stf_tones()), 32, hc))
            for n in range(n_ltf):
                add("htltf%d" % n, np.concatenate([htltf[n][96:], htltf[n]]))
        else:
            add("stf", short_training_field(legacy(stf_tones()), hc))
            add("ltf", np.concatenate([htltf[0][64:], htltf[0], htltf[0]]))
            add("htsig1", grid_symbol(legacy(signal_tones(sig1, 0, qbpsk=True)), 32, hc))
            add("htsig2", grid_symbol(legacy(signal_tones(sig2, 1, qbpsk=True)), 32, hc))
            for n in range(1, n_ltf):
                add("htltf%d" % n, np.concatenate([htltf[n][96:], htltf[n]]))
        for d in sts[min(c, nsts - 1)]:
            add("data", grid_symbol(d, 16 if sgi else 32, hc))
        chains.append(np.concatenate(parts) / np.sqrt(tx))
    return chains, offsets, sent


# ---------------------------------------------------------------------------
# Data subcarrier modulation (802.11a 17.3.5.7, Tables 82-85): the bits of a
# subcarrier, first bit first, to its constellation point.

_AXIS = {1: {(0,): -1, (1,): 1},
         2: {(0, 0): -3, (0, 1): -1, (1, 1): 1, (1, 0): 3},
         3: {(0, 0, 0): -7, (0, 0, 1): -5, (0, 1, 1): -3, (0, 1, 0): -1,
             (1, 1, 0): 1, (1, 1, 1): 3, (1, 0, 1): 5, (1, 0, 0): 7}}
_NORM = {1: 1.0, 2: 1 / np.sqrt(2), 4: 1 / np.sqrt(10), 6: 1 / np.sqrt(42)}


def qam_map(bits, nbpsc):
    """One subcarrier's nbpsc bits (1, 2, 4, 6) to its point."""
    bits = tuple(int(b) for b in bits)
    if nbpsc == 1:
        return complex(_AXIS[1][bits])
    h = nbpsc // 2
    return complex(_AXIS[h][bits[:h]], _AXIS[h][bits[h:]]) * _NORM[nbpsc]


def random_data_tones(subcarriers, nbpsc, rng):
    """Random points on the subcarriers: (dict subcarrier -> point, dict
    subcarrier -> the bits as one number, first bit most significant)."""
    tones, numbers = {}, {}
    for k in subcarriers:
        b = rng.integers(0, 2, nbpsc)
        tones[k] = qam_map(b, nbpsc)
        numbers[k] = int("".join(map(str, b)), 2)
    return tones, numbers


def legacy_data_symbols(n, nbpsc, rng):
    """n legacy data symbols (pilots p[n + 1]): list of tone dicts, list of
    bit-number dicts."""
    pol = polarity()
    tones, numbers = [], []
    for m in range(n):
        t, b = random_data_tones(LEGACY_DATA, nbpsc, rng)
        for k, v in LEGACY_PILOTS.items():
            t[k] = v * pol[(m + 1) % 127]
        tones.append(t)
        numbers.append(b)
    return tones, numbers


def legacy_record20(rate, length, rng, samples=20512, at=400, noise=1e-4):
    """A 20 MHz record of samples holding one legacy packet of rate (Mbit/s)
    and LENGTH length from sample at, with random data tones from rng and
    complex noise of RMS noise per component (after the tones, from the same
    rng). Returns the record and the data tones per symbol."""
    nbpsc = {6: 1, 9: 1, 12: 2, 18: 2, 24: 4, 36: 4, 48: 6, 54: 6}[rate]
    n_data = -(-(22 + 8 * length) // (4 * rate))  # 4 rate data bits per symbol
    tones, _ = legacy_data_symbols(n_data, nbpsc, rng)
    packet = legacy_frame20(rate, length, tones)
    x = np.zeros(samples, complex)
    x[at:at + len(packet)] = packet
    x += noise * (rng.normal(size=samples) + 1j * rng.normal(size=samples))
    return x, tones


# ---------------------------------------------------------------------------
# Records of legacy packets for the receivers' exactness tests.

RATE_NBPSC = {6: 1, 9: 1, 12: 2, 18: 2, 24: 4, 36: 4, 48: 6, 54: 6}


def legacy_length(rate, n_symbols):
    """The largest LENGTH (bytes) whose SERVICE, PSDU and tail fill
    n_symbols data symbols of the rate."""
    return (n_symbols * RATE_NDBPS[rate] - 22) // 8


def band_limited_up(x, factor):
    """x (a record sampled at 20 MHz, silent at both ends) at factor x 20 MHz
    as an ideal converter reconstructs it: its spectrum zero-padded, the bin
    at half the rate split between both edges, so every factor-th sample is
    an input sample and nothing lies beyond +-10 MHz."""
    n = len(x)
    X = np.fft.fft(x)
    Y = np.zeros(factor * n, complex)
    h = n // 2
    Y[:h] = X[:h]
    Y[len(Y) - (n - h):] = X[h:]
    if n % 2 == 0:
        Y[h] = Y[len(Y) - h] = X[h] / 2
    return np.fft.ifft(Y) * factor


def legacy_record(rate, n_symbols, offset_hz, fs, sigma, rng, lead=1500, model="band", wideband=False):
    """A legacy packet of n_symbols random data symbols of the rate (LENGTH
    filling them) between lead 20 MHz periods of silence, given at fs (20 MHz
    x a whole factor) and turned by offset_hz. The model says how it reaches
    fs: "band", built at 20 MHz and reconstructed as by an ideal converter;
    "half-band", built at 20 MHz and interpolated to 40 MHz by to_40mhz's
    half-band filter; "grid", built on the 40 MHz grid (legacy_frame40).
    Complex noise of sigma per 20 MHz sample, white over the 20 MHz channel
    (added before the interpolation), or with wideband of sigma per sample
    at fs, white over the whole record. Returns the record and the sent data
    tones per symbol."""
    factor = int(round(fs / 20e6))
    tones, _ = legacy_data_symbols(n_symbols, RATE_NBPSC[rate], rng)
    length = legacy_length(rate, n_symbols)

    def noise(n, s):
        return s * (rng.standard_normal(n) + 1j * rng.standard_normal(n)) / np.sqrt(2)

    if model == "grid":
        if factor != 2 or (sigma and not wideband):
            raise ValueError("a packet on the 40 MHz grid is given at 40 MHz, its noise over the record")
        x = np.concatenate([np.zeros(2 * lead), legacy_frame40(rate, length, tones), np.zeros(2 * lead)])
    else:
        x = np.concatenate([np.zeros(lead), legacy_frame20(rate, length, tones), np.zeros(lead)]).astype(complex)
        if not wideband:
            x = x + noise(len(x), sigma)
        if model == "band":
            x = band_limited_up(x, factor) if factor > 1 else x
        elif model == "half-band" and factor == 2:
            x = to_40mhz(x)
        else:
            raise ValueError("no such model at this rate")
    if wideband:
        x = x + noise(len(x), sigma)
    return x * np.exp(2j * np.pi * offset_hz / fs * np.arange(len(x))), tones
