/*
 * Finds when a sound recording was made by matching its mains hum against logged grid frequencies.
 * EnfCommand turns the recording into a trace of one point per second, reads the logs into a
 * reference, asks the matcher for the best starts, and collects the tables and the verdict in one
 * string that is written at the end. Problems with the recording, the logs or the plot go to the
 * dialogs, while the exit status sums up reading, plotting, writing and the clarity of the match.
 */
#include "tools/cli/enfcommand.h"

#include <cmath>
#include <exception>
#include <limits>

#include "analysis/logset.h"
#include "chart/chartexport.h"
#include "enf/match.h"
#include "enf/trace.h"
#include "platform/numtext.h"
#include "tools/cli/enfplot.h"
#include "tools/cli/timeline.h"
#include "tools/cli/tool.h"

namespace cli {

namespace {

using plat::FixedDecimals;

constexpr int kPlotWidth = 1100, kPlotHeight = 562;

// Unusable seconds become NaN instead of being left out, so that index i remains second i of the
// recording; dropping them would pull all later seconds forward against the logs.
std::vector<double> ClipValues(const enf::Trace& trace) {
  std::vector<double> clip;
  for (const enf::TracePoint& p : trace.points)
    clip.push_back(p.usable ? p.hz : std::numeric_limits<double>::quiet_NaN());
  return clip;
}

// A second without a usable frequency keeps its row with an empty frequency field, and its quality
// is still printed to show how weak it was.
std::string TraceText(const enf::Trace& trace, bool csv) {
  std::vector<std::vector<std::string>> rows;
  for (size_t i = 0; i < trace.points.size(); ++i) {
    const enf::TracePoint& p = trace.points[i];
    rows.push_back(
        {std::to_string(i), p.usable ? FixedDecimals(p.hz, 6) : "", FixedDecimals(p.qualityDb, 1)});
  }
  return TableText({"second", "frequency_hz", "quality_db"}, rows, 0, csv);
}

// `best` may hold one match more than `shown`. That extra one gets no row but supplies the lead of
// the last row: with 5 shown and 6 found, row 5 is measured against the sixth. A match with no
// successor has an empty lead.
std::string MatchesText(const std::vector<enf::Match>& best, size_t shown, analysis::Zone& zone,
                        bool csv) {
  std::vector<std::vector<std::string>> rows;
  for (size_t i = 0; i < best.size() && i < shown; ++i) {
    const enf::Match& m = best[i];
    rows.push_back({std::to_string(i + 1), analysis::IsoTime(m.start, zone),
                    FixedDecimals(m.correlation, 4), FixedDecimals(m.rmsMhz, 2),
                    std::to_string(m.seconds),
                    i + 1 < best.size() ? FixedDecimals(enf::Lead(m, best[i + 1]), 2) : ""});
  }
  return TableText({"rank", "start", "correlation", "rms_mhz", "seconds", "lead"}, rows, 2, csv);
}

// The order of the tests matters: best[0] is read only once `best` is known to hold something. The
// last return also reads best[1], so it relies on IsClear accepting a lone match whose correlation
// reaches kClearCorrelation.
std::string Verdict(const std::vector<enf::Match>& best, size_t usable) {
  if (usable < enf::kMinSeconds)
    return "no clear match: the recording has " + std::to_string(usable) +
           " usable seconds, a match needs " + std::to_string(enf::kMinSeconds) + "\n";
  if (best.empty())
    return "no clear match: no start where the logs hold 90 % of the recording's usable seconds\n";
  if (enf::IsClear(best))
    return best.size() < 2 ? "clear: the best match has no rival\n"
                           : "clear: the best match leads the next " +
                                 FixedDecimals(enf::Lead(best[0], best[1]), 2) + " times\n";
  if (best[0].correlation < enf::kClearCorrelation)
    return "no clear match: the best correlation " + FixedDecimals(best[0].correlation, 4) +
           " is below " + FixedDecimals(enf::kClearCorrelation, 1) + "\n";
  return "no clear match: the best leads the next only " +
         FixedDecimals(enf::Lead(best[0], best[1]), 2) + " times (a clear one " +
         FixedDecimals(enf::kClearLead, 1) + ")\n";
}

// The whole recording has to be tested first, because it starts at 0 just as the first half does.
// With a length of 600, 0 to 600 is the whole, 0 to 300 the first half, and an anchor starting at
// 300 the second.
std::string AnchorText(const enf::Anchor& anchor, size_t length, analysis::Zone& zone) {
  const std::string part = anchor.from == 0 && anchor.to == length ? "the whole recording"
                           : anchor.from == 0                      ? "its first half"
                                                                   : "its second half";
  return "held against the start " + analysis::IsoTime(anchor.Start(), zone) + " of " + part;
}

std::string PiecesText(const std::vector<enf::Piece>& pieces, int seconds,
                       const std::string& anchor, analysis::Zone& zone, bool csv) {
  std::vector<std::vector<std::string>> rows;
  size_t unmatched = 0;
  for (const enf::Piece& p : pieces) {
    // Pieces without a match are counted and passed over before Disagrees is asked. They still
    // belong to the total in the summary, so 10 pieces with 2 unmatched and 3 disagreeing read "3
    // of 10 disagree" and "2 too weak to match".
    if (!p.matched) {
      ++unmatched;
      continue;
    }
    if (!enf::Disagrees(p)) continue;
    // std::to_string writes a minus sign but no plus, so the plus is added by hand: 3 becomes
    // "+3", -3 stays "-3" and 0 has no sign.
    rows.push_back({std::to_string(p.from), std::to_string(p.to),
                    analysis::IsoTime(p.match.start, zone),
                    (p.shift > 0 ? "+" : "") + std::to_string(p.shift),
                    FixedDecimals(p.match.correlation, 4), FixedDecimals(p.there.correlation, 4)});
  }
  // In CSV mode an empty line alone separates this table from the one of the matches before it;
  // the summary would not fit the comma-separated rows.
  std::string text =
      csv ? "\n"
          : "\npieces of " + std::to_string(seconds) + " s: " + std::to_string(rows.size()) +
                " of " + std::to_string(pieces.size()) + " disagree, " + anchor +
                (unmatched ? ", " + std::to_string(unmatched) + " too weak to match" : "") + "\n";
  // Without disagreeing pieces the readable form ends at its summary, while CSV still passes the
  // empty rows to TableText.
  if (!csv && rows.empty()) return text;
  return text +
         TableText({"from_s", "to_s", "start", "shift_s", "correlation", "correlation_there"}, rows,
                   0, csv);
}

// A successful fwrite may only have filled the buffer, so a full disk can show up as late as the
// flush. The flush runs even after a short write, and either failure replaces `status`.
int Written(std::FILE* out, const std::string& text, int status) {
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  return std::fflush(out) == 0 && written ? status : kExitLogFailed;
}

// The plot of the best match; false with a message when it could not be written.
bool Plot(const Options& o, StderrDialogs& dialogs, const std::vector<double>& clip,
          const enf::Reference& logs, const enf::Match& best, analysis::Zone& zone) {
  // Names the plot file as the one being worked on, so that a message below is prefixed with it
  // and not with the file set last.
  dialogs.SetFile(o.enf.plot);
  try {
    const std::string caption = "recording (blue) over the logs (red) from " +
                                analysis::IsoTime(best.start, zone) + ", correlation " +
                                FixedDecimals(best.correlation, 4);
    chart::SaveChartFile(*DrawEnfMatch(clip, logs, best, caption, kPlotWidth, kPlotHeight),
                         o.enf.plot);
    return true;
  } catch (const std::exception& e) {
    // The exception ends here so that a plot that fails costs only the exit status; the caller
    // still prints the tables it has worked out.
    dialogs.ShowMessage(e.what());
    return false;
  }
}

}  // namespace

// Expects the recording as o.logs[0] and the logs after it; the first entry is read without a
// check, so the list must not be empty.
int EnfCommand(const Options& o, StderrDialogs& dialogs, std::FILE* out) {
  enf::TraceSettings settings;
  settings.nominal = o.enf.nominal;
  settings.harmonic = o.enf.harmonic;
  settings.threads = analysis::ThreadsFor(o.jobs);
  enf::Trace trace;
  try {
    trace = enf::TraceOfSound(*enf::OpenSoundFile(o.logs[0]), settings);
  } catch (const std::exception& e) {
    dialogs.SetFile(o.logs[0]);
    dialogs.ShowMessage(e.what());
    return kExitLogFailed;
  }
  // With --trace the command ends before any log is read, and its status depends on the writing
  // alone, not on how many seconds were usable.
  if (o.enf.trace) return Written(out, TraceText(trace, o.csv), kExitOk);

  Options logsOnly = o;
  // ReadLogs works through the `logs` list of its options, so the recording has to leave the copy
  // or it would be read as a log.
  logsOnly.logs.erase(logsOnly.logs.begin());
  enf::Reference logs;
  enf::ReferenceSink sink(logs);
  // A failed read does not stop the command: matching goes on with whatever reached the sink, and
  // `read` turns the final status into a failure.
  const bool read = ReadLogs(logsOnly, dialogs, sink);
  // The matcher is built only after ReadLogs has filled `logs` through the sink.
  enf::Matcher matcher(logs, settings.threads);
  const std::vector<double> clip = ClipValues(trace);
  // One match more than the rows shown is requested, so that even --top 1 has a runner-up for the
  // lead and for the clarity test.
  const std::vector<enf::Match> best = matcher.Best(clip, size_t(o.enf.top) + 1);
  analysis::Zone zone = ZoneOf(o);
  std::string text;
  if (!o.csv)
    text = "recording: " + std::to_string(trace.points.size()) + " s, " +
           std::to_string(trace.Usable()) + " usable, harmonic " + std::to_string(trace.harmonic) +
           " (" + std::to_string(trace.harmonic * o.enf.nominal) +
           " Hz); logs: " + std::to_string(logs.Values()) + " values\n";
  text += MatchesText(best, size_t(o.enf.top), zone, o.csv);
  // The verdict is left out of CSV, where only the exit status tells whether the match was clear.
  if (!o.csv) text += Verdict(best, trace.Usable());
  // A segment length of 0 switches the pieces off. AnchorOf is called only with at least one match
  // at hand.
  if (o.enf.segments && !best.empty()) {
    const enf::Anchor anchor = enf::AnchorOf(matcher, clip, best);
    text += PiecesText(enf::MatchPieces(matcher, clip, size_t(o.enf.segments), anchor.Start()),
                       o.enf.segments, AnchorText(anchor, clip.size(), zone), zone, o.csv);
  }
  // Plot runs only when a file was named and there is a match to draw. With nothing to draw this
  // counts as plotted, and the empty `best` is left to the clarity test.
  const bool plotted =
      o.enf.plot.empty() || best.empty() || Plot(o, dialogs, clip, logs, best[0], zone);
  // Success needs all the logs' reading, the plot, a clear match and complete output; a clear
  // match whose plot could not be saved still ends with kExitLogFailed.
  return Written(out, text, read && plotted && enf::IsClear(best) ? kExitOk : kExitLogFailed);
}

// The limits in this text are written out by hand, whereas Verdict prints enf::kClearCorrelation
// and enf::kClearLead. Changing such a constant therefore means changing the sentence here as
// well.
std::string EnfHelpText() {
  return "Usage: tavrolin-tool enf CLIP LOG... [OPTIONS]\n"
         "       tavrolin-tool enf CLIP --trace [--csv]\n"
         "\n"
         "When was a sound recording made? Sound recorded near mains power carries its hum,\n"
         "and the hum follows the grid's frequency second by second. enf extracts that\n"
         "frequency from the recording (the trace) and finds it among the logs' values.\n"
         "\n"
         "The trace: the recording (WAV, FLAC, Ogg and the other formats libsndfile reads;\n"
         "its channels mixed; 8000 samples a second or more) is brought down to about 1000\n"
         "samples a second, each sample weighed by the inverse of the power around it (loud\n"
         "moments of speech or noise count less). For each second a Hann window of 16 s\n"
         "centred on it, zero-padded to 4 times its length, is transformed; the strongest bin\n"
         "within +-1 Hz of the harmonic's nominal frequency, refined between the bins and\n"
         "divided by the harmonic, is the second's frequency. Its quality is that bin's power\n"
         "over the mean power of the rest of the band, in dB; a second below 9 dB, and the\n"
         "first and last 8 s, count as missing.\n"
         "\n"
         "The match: for every start on the logs' time line (the values placed as gridtime\n"
         "places them, gaps never bridged), the correlation of the two traces with their\n"
         "means removed, over the seconds both have (at least 90 % of the recording's usable\n"
         "seconds), and the RMS of their difference in mHz. The means go because a\n"
         "recorder's clock 0.05 % off moves the whole trace by 25 mHz. Rows: the best starts,\n"
         "no two overlapping, by correlation; lead: (1 - r_next^2) / (1 - r^2), how many\n"
         "times more of the recording's variance the next row leaves unexplained (a negative\n"
         "r explains nothing: it counts as 0).\n"
         "\n"
         "A match is clear when its correlation is at least 0.8 and it leads the next at\n"
         "least 1.5 times. A high correlation alone proves little: where the grid wanders\n"
         "slowly, a few minutes of trace hold few features, and among a week of starts some\n"
         "chance alignment correlates by 0.95 too, but then others come as close. In trials\n"
         "with recordings of 2 to 10 minutes from logs not among those searched, the best\n"
         "chance alignment led its runner-up by at most 1.25; the true start of the tests'\n"
         "recordings led by 2 and more.\n"
         "\n"
         "  --nominal 50|60   the grid's nominal frequency (default 50)\n"
         "  --harmonic auto|1|2|3|4\n"
         "                    the harmonic to follow (default auto: the one whose peak stands\n"
         "                    highest over its band in the median second; picked up through\n"
         "                    the air the hum is often strongest at 100 or 120 Hz)\n"
         "  --top K           rows shown (default 5)\n"
         "  --segments S      also match each S-second piece (20 or more) on its own and list\n"
         "                    those that disagree with the anchor: the clearest (by lead) of\n"
         "                    the best matches of the whole recording and of its halves (with\n"
         "                    a piece cut out of the middle the whole matches nowhere well, a\n"
         "                    half still does). A piece is searched within the recording's\n"
         "                    length either side of where the anchor puts it, and disagrees\n"
         "                    when its best start lies more than 1 s away and leads the start\n"
         "                    the anchor gives it (correlation_there) 2.5 times (a piece of a\n"
         "                    minute finds look-alikes more easily than a whole recording).\n"
         "                    The shift that most disagreeing pieces fit nearly as well as\n"
         "                    their own best is given to all it fits: a cut moves every piece\n"
         "                    after it alike. shift_s: - for pieces before a cut held against\n"
         "                    the part after it, + for those after a cut held against the part\n"
         "                    before; a piece put in disagrees with both sides. Pieces of 60 to\n"
         "                    100 s tell a cut of seconds.\n"
         "  --plot FILE       the recording's trace (blue, moved by the mean difference) over\n"
         "                    the logs' values (red) at the best match, as .png or .bmp\n"
         "  --trace           the trace alone: second, frequency_hz (empty where missing),\n"
         "                    quality_db\n"
         "  --csv             comma-separated values instead of the aligned table\n"
         "  --start \"dd.mm.yyyy hh:mm:ss\"\n"
         "                    the start of a log without header line\n"
         "  --utc-offset +hh:mm  the zone of the logs' headers (default: the machine's rules)\n"
         "  --jobs N          threads (default: one per core)\n"
         "\n"
         "The recording's second 0 is its start. Exit status: 0 when the best match is\n"
         "clear, 1 when none is or the recording or a log could not be read, 2 for a wrong\n"
         "command line.\n";
}

}  // namespace cli
