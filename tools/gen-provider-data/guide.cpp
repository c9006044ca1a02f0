// The XMLTV guide: declared channels, then programmes grouped by channel, with the faults and
// variations real guides carry. Rare faults are also put at fixed places on the first channels,
// so that small sets carry every one of them.
#include <filesystem>
#include <utility>

#include "generator.h"
#include "output_file.h"
#include "text_source.h"

namespace gen {

namespace {

// Programme indexes on the first channel that always carry one fault each.
enum Fixed : int {
    // Indexes start at 1, so the first programme carries none of these by rule. The highest, 10,
    // is still reached with one guide day: programmes last at most 7200 seconds, so a day holds at
    // least 12 of them. A new entry has to stay below 12.
    FixedMissingStop = 1,
    FixedNoOffset,
    FixedNoSeconds,
    FixedEmptyTitle,
    FixedCdata,
    FixedEntities,
    FixedTwoTitles,
    FixedOverlap,
    FixedSwap,
    FixedEmptyDate,
};

// Lengths in seconds. 1800 and 3600 stand twice to weigh more in the draw. The longest one sets
// how many programmes a day is sure to hold, which the Fixed indexes rely on.
constexpr std::array<std::int64_t, 8> kDurations{900, 1800, 1800, 2700, 3600, 3600, 5400, 7200};

// One channel as the writer needs it. The offset is only a view, so its text must outlive the
// channel, as the literal "+0000" does. With declared false the channel gets programmes but no
// <channel> element.
struct GuideChannel {
    std::string id;
    std::string name;
    std::string lang;
    std::string_view offset;
    bool declared;
};

// A finished <programme> element beside its UTC start. The start is kept so that writeGuide can
// sort out the last day without parsing the text again.
struct Programme {
    std::int64_t start;
    std::string text;
};

// Renders channels and programmes from one random sequence, so the order of calls is part of the
// output: an added, dropped or moved draw changes what comes after it. The options and the report
// are held by reference and must outlive the writer.
class GuideWriter {
public:
    GuideWriter(const Options &options, Report &report)
        : m_options(options), m_random(partRandom(options.seed, "guide")),
          m_quirks(report.xmltvQuirks)
    {
        // Enters each name with zero, so that a quirk that never came up is still listed in the
        // manifest.
        for (const char *name :
             {"missing_stop", "start_without_offset", "start_without_seconds", "empty_title",
              "two_language_titles", "cdata_desc", "entity_desc", "empty_date",
              "duplicate_channel_id", "undeclared_channel_programmes", "overlaps", "unsorted_swaps",
              "late_block_channels", "late_block_programmes"})
            m_quirks[name] = 0;
    }

    // Writes one declared channel. The index is its zero-based place in the guide: index 0 gets
    // channel number 1 but the icon 0.png.
    void writeChannel(OutputFile &file, const GuideChannel &channel, std::size_t index)
    {
        const std::string id = xmlEscaped(channel.id);
        const std::string name = xmlEscaped(channel.name);
        file << "  <channel id=\"" << id << "\">\n";
        file << "    <display-name lang=\"" << channel.lang << "\">" << name << "</display-name>\n";
        // Several display names, as guides give channel numbers: "12 Name" and "12".
        if (m_random.chance(0.4)) {
            const std::string number = std::to_string(index + 1);
            file << "    <display-name>" << number << ' ' << name << "</display-name>\n";
            file << "    <display-name>" << number << "</display-name>\n";
        }
        if (m_random.chance(0.8))
            file << "    <icon src=\"http://127.0.0.1/logos/" << std::int64_t(index)
                 << ".png\"/>\n";
        file << "  </channel>\n";
        // The draw stands before the fixed case, so it is made for index 1 too and the sequence
        // doesn't depend on which channel is forced. The other fixed faults are tested in the same
        // order.
        if (m_random.chance(0.002) || index == 1) {
            file << "  <channel id=\"" << id << "\"><display-name>" << name
                 << " backup</display-name></channel>\n";
            ++m_quirks["duplicate_channel_id"];
        }
    }

    // Lays programmes end to end from a little before the first midnight until the guide's end,
    // rendering each at once, then swaps some neighbours. Only the start is held against the end,
    // so the last programme may run past it.
    std::vector<Programme> programmes(const GuideChannel &channel, bool first)
    {
        // Rounds down to midnight UTC: 1767229200, one hour into the day, becomes 1767225600.
        const std::int64_t dayStart = m_options.startEpoch - m_options.startEpoch % 86400;
        const std::int64_t end = dayStart + std::int64_t(m_options.days) * 86400;
        std::vector<Programme> list;
        // Starting some whole hours early means that a programme can already be running at
        // midnight, and that channels don't all begin together.
        std::int64_t t = dayStart - 3600 * m_random.between(0, 6);
        for (int n = 0; t < end; ++n) {
            const auto fixed = [&](Fixed which) { return first && n == which; };
            const std::int64_t duration = m_random.pick(kDurations);
            std::int64_t start = t;
            // Only the start moves. The stop stays at t + duration, so the programme gets 300
            // seconds longer and the next one still begins on time.
            if (m_random.chance(0.002) || fixed(FixedOverlap)) {
                start -= 300; // begins before the previous one ended
                ++m_quirks["overlaps"];
            }
            Programme programme{start, {}};
            programmeText(programme.text, channel, start, t + duration, n, first);
            list.push_back(std::move(programme));
            t += duration;
        }
        // Neighbours written the wrong way round.
        for (std::size_t k = 1; k < list.size(); ++k) {
            // The texts are already rendered, so a swap changes their order in the file but not
            // their times or contents.
            if (m_random.chance(0.003) || (first && k == FixedSwap)) {
                std::swap(list[k - 1], list[k]);
                ++m_quirks["unsorted_swaps"];
                // Steps over the pair just swapped, so that a programme isn't carried on further.
                // After a swap at k = 9, which exchanges 8 and 9, the next pair looked at is 10
                // and 11.
                ++k;
            }
        }
        if (!channel.declared)
            m_quirks["undeclared_channel_programmes"] += std::int64_t(list.size());
        return list;
    }

    // Whether this channel's last day is written after every other channel, as when a guide
    // is merged from a later fetch.
    bool lastDayLate(std::size_t index, std::size_t channelCount)
    {
        // The third channel is always split, or the last one when there are fewer than three. The
        // count must be at least 1, or the subtraction would wrap; writeGuide sees to that by
        // adding an undeclared channel.
        return m_random.chance(0.02) || index == std::min<std::size_t>(2, channelCount - 1);
    }

    // Midnight UTC that opens the last guide day, rounded as in programmes(). Seven days from
    // 1767225600 give 1767225600 + 6 * 86400 = 1767744000; with one day it is the guide's first
    // midnight.
    std::int64_t lastDayStart() const
    {
        const std::int64_t dayStart = m_options.startEpoch - m_options.startEpoch % 86400;
        return dayStart + std::int64_t(m_options.days - 1) * 86400;
    }

private:
    std::string startText(std::int64_t start, std::string_view offset, bool noOffset,
                          bool noSeconds)
    {
        // Tested first, so it wins when both flags are set and only one quirk is counted. This
        // short form carries no offset either.
        if (noSeconds) {
            ++m_quirks["start_without_seconds"];
            return compactTime(start, false);
        }
        if (noOffset) {
            ++m_quirks["start_without_offset"];
            // Without an offset the time is left in UTC, not shifted to the channel's local time.
            return compactTime(start);
        }
        // XMLTV wants local time followed by its offset, so the shift and the suffix must go
        // together: midnight UTC under +0100 is written as 01:00 with +0100.
        return compactTime(start + offsetSeconds(offset)) + ' ' + std::string(offset);
    }

    // Appends one <programme> element. Times come in as UTC, n is the place in time order before
    // any swaps, and first turns on the fixed faults.
    void programmeText(std::string &out, const GuideChannel &channel, std::int64_t start,
                       std::int64_t stop, int n, bool first)
    {
        const auto fixed = [&](Fixed which) { return first && n == which; };
        const std::string &lang = channel.lang;
        // One roll for two faults keeps the random cases apart: 0.002 drops the offset, 0.0035
        // drops the seconds, 0.5 does neither.
        const double timeRoll = m_random.unit();
        out += "  <programme start=\"";
        out += startText(start, channel.offset, timeRoll < 0.003 || fixed(FixedNoOffset),
                         (timeRoll >= 0.003 && timeRoll < 0.004) || fixed(FixedNoSeconds));
        out += '"';
        if (m_random.chance(0.004) || fixed(FixedMissingStop)) {
            ++m_quirks["missing_stop"];
        } else {
            out += " stop=\"";
            // The stop keeps its offset even when the start has lost its own.
            out += compactTime(stop + offsetSeconds(channel.offset));
            out += ' ';
            out += channel.offset;
            out += '"';
        }
        out += " channel=\"";
        out += xmlEscaped(channel.id);
        out += "\">\n";

        // Drawn before it is known whether the title will be left empty, and escaped once for both
        // the plain and the "(EN)" title.
        const std::string title = xmlEscaped(makeTitle(m_random));
        if (m_random.chance(0.003) || fixed(FixedEmptyTitle)) {
            // Two spellings of the same empty element: an XML parser sees no difference, a reader
            // that scans for the closing tag does.
            out += m_random.chance(0.5) ? "    <title lang=\"" + lang + "\"></title>\n"
                                        : "    <title lang=\"" + lang + "\"/>\n";
            ++m_quirks["empty_title"];
        } else {
            out += "    <title lang=\"" + lang + "\">" + title + "</title>\n";
            if (m_random.chance(0.05) || fixed(FixedTwoTitles)) {
                out += "    <title lang=\"en\">" + title + " (EN)</title>\n";
                ++m_quirks["two_language_titles"];
            }
        }
        if (m_random.chance(0.3))
            out += "    <sub-title>" + xmlEscaped(makeTitle(m_random, 2)) + "</sub-title>\n";

        const std::string sentence = makeSentence(m_random, 8, 37);
        // The bands share one roll: 0.005 gives CDATA, 0.015 entities, 0.5 a plain description and
        // 0.9 none. The sentence is drawn beforehand in all four cases.
        const double descRoll = m_random.unit();
        if (descRoll < 0.01 || fixed(FixedCdata)) {
            // The sentence goes in unescaped, since "&" and "<" are plain text inside CDATA. It
            // must not contain "]]>", which would end the section early.
            out += "    <desc lang=\"" + lang + "\"><![CDATA[" + sentence +
                   " <b>grassetto</b> & altro]]></desc>\n";
            ++m_quirks["cdata_desc"];
        } else if (descRoll < 0.02 || fixed(FixedEntities)) {
            // The references are added after escaping. Passed through xmlEscaped they would become
            // literal text and no longer test entity decoding.
            out += "    <desc lang=\"" + lang + "\">" + xmlEscaped(sentence) +
                   " &#233;&#x2764; &apos;q&apos; &quot;x&quot;</desc>\n";
            ++m_quirks["entity_desc"];
        } else if (descRoll < 0.85) {
            out += "    <desc lang=\"" + lang + "\">" + xmlEscaped(sentence) + "</desc>\n";
        }
        if (m_random.chance(0.5)) {
            out += "    <category lang=\"en\">";
            out += m_random.pick(kGenreWords);
            out += "</category>\n";
        }
        const double dateRoll = m_random.unit();
        // 0.005 gives an empty date, 0.02 a year, and 0.04 or more no date element.
        if (dateRoll < 0.01 || fixed(FixedEmptyDate)) {
            out += "    <date />\n";
            ++m_quirks["empty_date"];
        } else if (dateRoll < 0.04) {
            out += "    <date>" + std::to_string(m_random.between(1960, 2025)) + "</date>\n";
        }
        // xmltv_ns counts from zero: "3.4." means season 4, episode 5, with the part left blank.
        if (m_random.chance(0.2))
            out += "    <episode-num system=\"xmltv_ns\">" + std::to_string(m_random.below(10)) +
                   '.' + std::to_string(m_random.below(21)) + ".</episode-num>\n";
        if (m_random.chance(0.15))
            out += "    <icon src=\"http://127.0.0.1/img/" +
                   std::to_string(m_random.between(1, 1000000)) + ".jpg\"/>\n";
        if (m_random.chance(0.1))
            out += "    <rating system=\"VCHIP\"><value>TV-PG</value></rating>\n";
        out += "  </programme>\n";
    }

    const Options &m_options;
    RandomSource m_random;
    std::map<std::string, std::int64_t> &m_quirks;
};

} // namespace

// Builds ids such as "AbCd7.it": two words, the index and a lower-case country. They have a
// sequence of their own, so the catalogue gets the same ids whether or not the guide is written.
std::vector<std::string> guideChannelIds(const Options &options)
{
    RandomSource random = partRandom(options.seed, "channel-ids");
    std::vector<std::string> ids;
    ids.reserve(std::size_t(options.channels));
    for (int i = 0; i < options.channels; ++i) {
        std::string id(random.pick(kTitleWords));
        id += random.pick(kTitleWords);
        id += std::to_string(i) + '.' + lower(kCountries[std::size_t(i) % kCountries.size()]);
        ids.push_back(std::move(id));
    }
    return ids;
}

// Writes xmltv.xml in one pass and fills in the guide's part of the report. The output folder must
// already exist.
void writeGuide(const Options &options, const std::vector<std::string> &guideIds, Report &report)
{
    GuideWriter writer(options, report);
    std::vector<GuideChannel> channels;
    for (std::size_t i = 0; i < guideIds.size(); ++i) {
        const std::string &id = guideIds[i];
        // Splits at the last dot, so "AbCd7.it" gives the name "AbCd7" and the language "it".
        const std::size_t dot = id.rfind('.');
        channels.push_back(
            {id, id.substr(0, dot), id.substr(dot + 1), kUtcOffsets[i % kUtcOffsets.size()], true});
    }
    // One in 500 and at least one: 2000 channels give 4, 50 give 1. The list is therefore never
    // empty, even with --channels 0, when the first undeclared channel takes the fixed faults.
    const int undeclared = std::max(1, options.channels / 500);
    for (int i = 0; i < undeclared; ++i)
        channels.push_back({"undeclared" + std::to_string(i) + ".xx",
                            "Undeclared " + std::to_string(i), "xx", "+0000", false});

    OutputFile file((std::filesystem::path(options.out) / "xmltv.xml").string());
    file << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
            "<tv generator-info-name=\"gen-provider-data\" "
            "generator-info-url=\"http://127.0.0.1/\">\n";
    // The XMLTV DTD puts all channels before the programmes, hence a loop of its own.
    for (std::size_t i = 0; i < channels.size(); ++i)
        if (channels[i].declared)
            writer.writeChannel(file, channels[i], i);
    file << "  <!-- programmes -->\n";

    // Holds the split channels' last day in memory until every other programme is written.
    std::string late;
    std::int64_t programmes = 0;
    auto &quirks = report.xmltvQuirks;
    for (std::size_t i = 0; i < channels.size(); ++i) {
        // Must stay ahead of lastDayLate: both draw from the writer's sequence, and changing
        // places would change the file.
        const std::vector<Programme> list = writer.programmes(channels[i], i == 0);
        programmes += std::int64_t(list.size());
        const bool split = writer.lastDayLate(i, channels.size());
        if (split)
            ++quirks["late_block_channels"];
        for (const Programme &programme : list) {
            // Goes by the start, so a programme that runs over midnight into the last day stays in
            // the main block.
            if (split && programme.start >= writer.lastDayStart()) {
                late += programme.text;
                ++quirks["late_block_programmes"];
            } else {
                file << programme.text;
            }
        }
    }
    file << late << "</tv>\n";
    report.guideBytes = file.size();
    file.close();
    // Counts declared channels once each, without the duplicates or the undeclared ones, while the
    // programme count takes in everything written.
    report.guideChannels = std::int64_t(guideIds.size());
    report.guideProgrammes = programmes;
}

} // namespace gen
