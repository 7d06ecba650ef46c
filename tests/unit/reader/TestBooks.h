/*
 * Writes a complete small talking book into a folder from a BookPlan. RecordSections speaks one
 * recording per section and divides it into a heading clip and a paragraph clip; the MakeDaisy
 * functions then walk the sections once, growing the navigation, text and synchronisation markup
 * side by side. The section index is part of the file names and element ids, and that ties the
 * parts together: navigation points into a section's SMIL file, which points into the text
 * document and the recording. The speech tools are needed only when the plan asks for audio.
 */
#pragma once
// Small DAISY books made by the tests themselves: DAISY 2.02 (ncc.html, SMIL,
// HTML text, MP3 audio) and DAISY 3 (package, NCX, SMIL, DTBook, WAV audio),
// with or without audio. The audio is spoken by espeak-ng (and encoded by
// lame for the MP3 books), so every book has real, decodable recordings.
#include <sndfile.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace reader_test {

// The texts go into the markup as they are, so characters such as & or < must already be escaped.
// StandardBook fills the fields by position, so their order matters.
struct Section {
  std::string heading;
  std::string paragraph;
  int page = 0;     // 0: no page number before the heading
  int level = 1;    // heading level; a level-2 section nests in the section before it (DAISY 3)
};

// MakeDaisy3 needs at least one section when audio is on, because the spoken title is taken from
// the first recording.
struct BookPlan {
  std::string identifier = "urn:test:book-1";
  std::string title = "A Small Book";
  std::vector<Section> sections;  // sections[0] is the title page
  bool audio = true;
};

// The levels run 1, 1, 2, 1, so MakeDaisy3 has to nest one section and then close two navPoints at
// once. Two sections have a page and two have none.
inline BookPlan StandardBook(bool audio) {
  BookPlan plan;
  plan.audio = audio;
  plan.sections = {{"A Small Book", "By the test suite.", 0, 1},
                   {"Chapter One", "The first chapter begins here.", 1, 1},
                   {"Part One A", "A part inside the first chapter.", 0, 2},
                   {"Chapter Two", "The second chapter ends the book.", 2, 1}};
  return plan;
}

// Runs a program with arguments (no shell); true when it exits with 0.
inline bool RunQuiet(const std::vector<std::string>& argv) {
  // These pointers refer to the strings in argv, which outlive the call. execvp wants a null
  // pointer after the last argument.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execvp(args[0], args.data());
    // Reached only when execvp fails, for example because the program is not installed. _exit
    // skips the exit handlers and stdio buffers copied from the parent, which exit would run and
    // flush a second time. The non-zero status makes RunQuiet return false.
    _exit(127);
  }
  int status = 0;
  // A failed fork must be caught before waitpid, since a pid of -1 would make it wait for any
  // child.
  if (pid < 0 || waitpid(pid, &status, 0) < 0) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Divides frames by sample rate, so the channel count does not matter: 33075 frames at 22050 Hz
// give 1.5. Returns -1 when the file cannot be opened. The zeroed info is required by sf_open when
// reading.
inline double WavSeconds(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return -1;
  sf_close(file);
  return static_cast<double>(info.frames) / info.samplerate;
}

// Speaks `text` into `wav`; returns its length in seconds, or -1.
inline double Speak(const std::string& text, const std::string& wav) {
  // -s sets the speed in words per minute, and -w writes a file instead of playing the speech.
  if (!RunQuiet({"espeak-ng", "-s", "260", "-w", wav, text})) return -1;
  return WavSeconds(wav);
}

// The result is in seconds with three decimals, so 1.5 gives "1.500". Callers add the "s" unit
// themselves.
inline std::string Ms(double seconds) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3f", seconds);
  return buffer;
}

// Formats h:mm:ss.mmm. For 3725.5, whole is 3725: 1 hour, 62 % 60 = 2 minutes, and 3725.5 - 3720 =
// 5.5 seconds, giving "1:02:05.500". Callers pass times already cut to whole milliseconds, so
// rounding does not push the seconds up to 60.
inline std::string Clock(double seconds) {
  int whole = static_cast<int>(seconds);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%d:%02d:%06.3f", whole / 3600, (whole / 60) % 60, seconds - whole / 60 * 60);
  return buffer;
}

// Entry i belongs to section i of the plan; RecordSections appends them in that order.
struct SectionAudio {
  std::string file;  // name inside the book folder
  double split = 0;  // heading clip [0, split), paragraph clip [split, end)
  double end = 0;
};

// Records every section's "heading. paragraph" into the folder; MP3 when asked.
inline bool RecordSections(const BookPlan& plan, const std::string& folder, bool mp3,
                           std::vector<SectionAudio>& audio) {
  for (size_t i = 0; i < plan.sections.size(); ++i) {
    std::string wav = folder + "/s" + std::to_string(i) + ".wav";
    double seconds = Speak(plan.sections[i].heading + ". " + plan.sections[i].paragraph, wav);
    // Catches both the -1 of a failed Speak and an empty recording, which could not hold two
    // clips.
    if (seconds <= 0) return false;
    SectionAudio entry;
    entry.file = "s" + std::to_string(i) + (mp3 ? ".mp3" : ".wav");
    // Cut rather than rounded, so the last clip does not run past the measured length: 2.3456 s
    // becomes 2.345.
    entry.end = static_cast<int>(seconds * 1000) / 1000.0;
    // The split is 40% of the length in whole milliseconds, not the measured end of the spoken
    // heading. For 2.3456 s, 938.24 is cut to 938, giving 0.938.
    entry.split = static_cast<int>(seconds * 400) / 1000.0;
    if (mp3) {
      if (!RunQuiet({"lame", "--quiet", "-b", "32", wav, folder + "/" + entry.file})) return false;
      // The length was taken from the WAV, so it can go once the MP3 exists; the book folder keeps
      // just the MP3.
      std::remove(wav.c_str());
    }
    audio.push_back(entry);
  }
  return true;
}

// DAISY 2.02. Returns the path of ncc.html, or empty when recording failed.
inline std::string MakeDaisy202(const BookPlan& plan, const std::string& folder) {
  std::filesystem::create_directories(folder);
  std::vector<SectionAudio> audio;
  // Without audio the vector stays empty, so later uses of audio[i] must stay behind the
  // plan.audio check.
  if (plan.audio && !RecordSections(plan, folder, true, audio)) return {};
  std::string ncc =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" \"xhtml1-transitional.dtd\">\n"
      "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>" + plan.title + "</title>\n"
      "<meta name=\"dc:identifier\" content=\"" + plan.identifier + "\" />\n"
      "<meta name=\"dc:title\" content=\"" + plan.title + "\" />\n"
      "<meta name=\"ncc:multimediaType\" content=\"" + (plan.audio ? "audioFullText" : "textNcc") + "\" />\n"
      "</head><body>\n";
  std::string content = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                        "<head><title>" + plan.title + "</title></head><body>\n";
  // Ids follow the links: n... in ncc.html leads to t... on a SMIL text element, which leads to
  // c... in content.html. The second letter says page, heading or paragraph, so renaming one id
  // means changing its partner in the other file.
  for (size_t i = 0; i < plan.sections.size(); ++i) {
    const Section& s = plan.sections[i];
    std::string n = std::to_string(i);
    std::string smil = "s" + n + ".smil";
    std::string body;
    if (s.page) {
      std::string p = std::to_string(s.page);
      ncc += "<span class=\"page-normal\" id=\"np" + n + "\"><a href=\"" + smil + "#tp" + n + "\">" + p + "</a></span>\n";
      content += "<span class=\"page-normal\" id=\"cp" + n + "\">" + p + "</span>\n";
      // A page number gets text but no clip, even in a book with audio.
      body += "<par endsync=\"last\" id=\"pp" + n + "\"><text src=\"content.html#cp" + n + "\" id=\"tp" + n + "\"/></par>\n";
    }
    std::string h = "h" + std::to_string(s.level);
    // Section 0 is marked as the title heading, which DAISY 2.02 expects to come first.
    ncc += "<" + h + (i == 0 ? " class=\"title\"" : "") + " id=\"nh" + n + "\"><a href=\"" + smil + "#th" + n + "\">" +
           s.heading + "</a></" + h + ">\n";
    content += "<" + h + " id=\"ch" + n + "\">" + s.heading + "</" + h + ">\n<p id=\"cb" + n + "\">" + s.paragraph + "</p>\n";
    // These stay empty without audio, which leaves a par holding text alone.
    std::string headingAudio, paragraphAudio;
    if (plan.audio) {
      const SectionAudio& a = audio[i];
      // Both clips print the same split value, so the paragraph starts exactly where the heading
      // stops.
      headingAudio = "<seq><audio src=\"" + a.file + "\" clip-begin=\"npt=0.000s\" clip-end=\"npt=" + Ms(a.split) + "s\" id=\"ah" + n + "\"/></seq>";
      paragraphAudio = "<seq><audio src=\"" + a.file + "\" clip-begin=\"npt=" + Ms(a.split) + "s\" clip-end=\"npt=" + Ms(a.end) + "s\" id=\"ab" + n + "\"/></seq>";
    }
    // The page par collected above is placed between heading and paragraph, although ncc.html and
    // content.html list the page before the heading. Reading order and navigation order therefore
    // differ in sections with a page.
    body = "<par endsync=\"last\" id=\"ph" + n + "\"><text src=\"content.html#ch" + n + "\" id=\"th" + n + "\"/>" + headingAudio + "</par>\n" +
           body +  // the page number is read after the heading here, as many books do
           "<par endsync=\"last\" id=\"pb" + n + "\"><text src=\"content.html#cb" + n + "\" id=\"tb" + n + "\"/>" + paragraphAudio + "</par>\n";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // next section.
    std::ofstream(folder + "/" + smil)
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<!DOCTYPE smil PUBLIC \"-//W3C//DTD SMIL 1.0//EN\" \"http://www.w3.org/TR/REC-smil/SMIL10.dtd\">\n"
           "<smil><head><meta name=\"ncc:generator\" content=\"tests\"/></head><body><seq>\n"
        << body << "</seq></body></smil>\n";
  }
  ncc += "</body></html>\n";
  content += "</body></html>\n";
  std::ofstream(folder + "/ncc.html") << ncc;
  std::ofstream(folder + "/content.html") << content;
  return folder + "/ncc.html";
}

// DAISY 3. Returns the path of the package file, or empty when recording failed.
inline std::string MakeDaisy3(const BookPlan& plan, const std::string& folder) {
  std::filesystem::create_directories(folder);
  std::vector<SectionAudio> audio;
  if (plan.audio && !RecordSections(plan, folder, false, audio)) return {};
  std::string manifest, spine, navMap, pageList, dtbook;
  // Equals the depth of the last navPoint written. What is still open after the last section is
  // closed behind the loop.
  int open = 0;  // navPoints left open for nesting
  for (size_t i = 0; i < plan.sections.size(); ++i) {
    const Section& s = plan.sections[i];
    std::string n = std::to_string(i);
    std::string smil = "s" + n + ".smil";
    manifest += "<item id=\"smil" + n + "\" href=\"" + smil + "\" media-type=\"application/smil\"/>\n";
    spine += "<itemref idref=\"smil" + n + "\"/>\n";
    // Closes navPoints until the new one can sit at its own level. For levels 1, 1, 2, 1 this
    // closes none, one, none and two. Levels should rise by one step at a time, since nothing
    // fills a gap.
    while (open >= s.level) {
      navMap += "</navPoint>\n";
      --open;
    }
    navMap += "<navPoint id=\"np" + n + "\" playOrder=\"" + n + "\"><navLabel><text>" + s.heading +
              "</text></navLabel><content src=\"" + smil + "#ph" + n + "\"/>\n";
    ++open;
    std::string body;
    std::string headingAudio, paragraphAudio;
    if (plan.audio) {
      const SectionAudio& a = audio[i];
      // The heading clip uses clock times and the paragraph clip plain seconds, so a reader must
      // understand both: a split of 0.938 appears as "0:00:00.938" and as "0.938s".
      headingAudio = "<audio src=\"" + a.file + "\" clipBegin=\"" + Clock(0) + "\" clipEnd=\"" + Clock(a.split) + "\"/>";
      paragraphAudio = "<audio src=\"" + a.file + "\" clipBegin=\"" + Ms(a.split) + "s\" clipEnd=\"" + Ms(a.end) + "s\"/>";
    }
    std::string h = "h" + std::to_string(s.level);
    if (s.page) {
      std::string p = std::to_string(s.page);
      pageList += "<pageTarget id=\"pt" + n + "\" type=\"normal\" value=\"" + p + "\" playOrder=\"" + n +
                  "\"><navLabel><text>" + p + "</text></navLabel><content src=\"" + smil + "#pp" + n + "\"/></pageTarget>\n";
      dtbook += "<pagenum id=\"dp" + n + "\" page=\"normal\">" + p + "</pagenum>\n";
      // Here the page par goes into the body first, so it is read before the heading, unlike in
      // MakeDaisy202.
      body += "<par id=\"pp" + n + "\"><text src=\"book.xml#dp" + n + "\"/></par>\n";
    }
    dtbook += "<level" + std::to_string(s.level) + "><" + h + " id=\"dh" + n + "\">" + s.heading + "</" + h +
              ">\n<p id=\"db" + n + "\">" + s.paragraph + "</p></level" + std::to_string(s.level) + ">\n";
    body += "<par id=\"ph" + n + "\"><text src=\"book.xml#dh" + n + "\"/>" + headingAudio + "</par>\n"
            "<par id=\"pb" + n + "\"><text src=\"book.xml#db" + n + "\"/>" + paragraphAudio + "</par>\n";
    std::ofstream(folder + "/" + smil)
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<smil xmlns=\"http://www.w3.org/2001/SMIL20/\"><head><meta name=\"dtb:uid\" content=\""
        << plan.identifier << "\"/></head><body><seq id=\"root" << n << "\">\n" << body << "</seq></body></smil>\n";
  }
  while (open-- > 0) navMap += "</navPoint>\n";
  // The title is spoken by the heading clip of section 0.
  std::string titleAudio;
  if (plan.audio)
    titleAudio = "<audio src=\"" + audio[0].file + "\" clipBegin=\"0:00:00.000\" clipEnd=\"" + Clock(audio[0].split) + "\"/>";
  // The package holds two identifiers, and unique-identifier names the second. A reader that takes
  // the first one gets isbn-0000 instead of the plan's identifier.
  std::ofstream(folder + "/book.opf")
      << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<package xmlns=\"http://openebook.org/namespaces/oeb-package/1.0/\" unique-identifier=\"uid\">\n"
         "<metadata><dc-metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
         "<dc:Title>" << plan.title << "</dc:Title><dc:Identifier id=\"other\">isbn-0000</dc:Identifier>"
         "<dc:Identifier id=\"uid\">" << plan.identifier << "</dc:Identifier></dc-metadata></metadata>\n"
         "<manifest><item id=\"ncx\" href=\"book.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n"
         "<item id=\"text\" href=\"book.xml\" media-type=\"application/x-dtbook+xml\"/>\n"
      << manifest << "</manifest><spine>\n" << spine << "</spine></package>\n";
  // The pageList element is left out altogether when no section has a page.
  std::ofstream(folder + "/book.ncx")
      << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\"><head><meta name=\"dtb:uid\" content=\""
      << plan.identifier << "\"/></head>\n<docTitle><text>" << plan.title << "</text>" << titleAudio
      << "</docTitle>\n<navMap>\n" << navMap << "</navMap>\n"
      << (pageList.empty() ? "" : "<pageList>\n" + pageList + "</pageList>\n") << "</ncx>\n";
  std::ofstream(folder + "/book.xml")
      << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<dtbook xmlns=\"http://www.daisy.org/z3986/2005/dtbook/\" version=\"2005-3\"><head><meta name=\"dtb:uid\" content=\""
      << plan.identifier << "\"/></head><book><frontmatter><doctitle>" << plan.title
      << "</doctitle></frontmatter><bodymatter>\n" << dtbook << "</bodymatter></book></dtbook>\n";
  return folder + "/book.opf";
}

}  // namespace reader_test
