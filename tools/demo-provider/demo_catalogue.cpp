/*
 * Builds a fixed, invented TV catalogue in memory and renders it as JSON answers and as an XMLTV
 * guide. The constructor turns the row tables into channels, movies and series whose ids follow
 * from row position; the const methods then look items up and write them through JsonOut or
 * QXmlStreamWriter. Guide programmes are not stored: programme() computes a slot from a channel
 * and a signed index, and programmeAt(), schedule(), the short guide and the XMLTV document all
 * build on it, so they agree with one another. The clock is never read here, because callers pass
 * in the current time.
 */
#include "demo_catalogue.h"

#include <QTimeZone>
#include <QUrl>
#include <QXmlStreamWriter>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// ---- JSON writing ----

// A thin layer over the RapidJSON writer that takes Qt texts and keeps keys in the order
// written, as a panel's PHP encoder does.
class JsonOut {
public:
    // The writer streams straight into the buffer, so calls must come in document order: inside an
    // object a key goes before its value, and each begin needs its matching end.
    JsonOut() : m_writer(m_buffer) {}

    // Returns the object itself, like the calls below, so that a key and its value or a nested
    // array can be chained in one statement.
    JsonOut &key(const char *name)
    {
        m_writer.Key(name);
        return *this;
    }
    JsonOut &string(const QString &value)
    {
        // The named array keeps the bytes alive while the writer copies them out. Passing the
        // length means the text is not cut at an embedded zero, and a null QString comes out as an
        // empty text rather than as JSON null.
        const QByteArray utf8 = value.toUtf8();
        m_writer.String(utf8.constData(), rapidjson::SizeType(utf8.size()));
        return *this;
    }
    JsonOut &integer(qint64 value)
    {
        m_writer.Int64(value);
        return *this;
    }
    JsonOut &number(double value)
    {
        // RapidJSON refuses NaN and infinity with its default flags and would leave the key
        // without a value, so callers must pass finite numbers.
        m_writer.Double(value);
        return *this;
    }
    JsonOut &null()
    {
        m_writer.Null();
        return *this;
    }
    JsonOut &beginObject()
    {
        m_writer.StartObject();
        return *this;
    }
    JsonOut &endObject()
    {
        m_writer.EndObject();
        return *this;
    }
    JsonOut &beginArray()
    {
        m_writer.StartArray();
        return *this;
    }
    JsonOut &endArray()
    {
        m_writer.EndArray();
        return *this;
    }

    JsonOut &field(const char *name, const QString &value) { return key(name).string(value); }
    // Takes plain literals and reads them as UTF-8, so accented Italian text in the source
    // survives.
    JsonOut &field(const char *name, const char *value)
    {
        return key(name).string(QString::fromUtf8(value));
    }
    JsonOut &field(const char *name, qint64 value) { return key(name).integer(value); }
    // Needed for the literal 0, as in field("parent_id", 0): without an exact int match, 0
    // converts equally well to qint64 and to a null const char pointer, and the call would be
    // ambiguous.
    JsonOut &field(const char *name, int value) { return key(name).integer(value); }
    // A text, or null when it is empty (how panels send a missing guide id).
    JsonOut &textOrNull(const char *name, const QString &value)
    {
        // The key is written in both cases, so a client finds the field present whether or not
        // there is a value.
        key(name);
        return value.isEmpty() ? null() : string(value);
    }

    // Copies the buffer, so the result outlives this object. Call it once the outermost object or
    // array is closed; earlier it would return unfinished JSON.
    QByteArray bytes() const { return QByteArray(m_buffer.GetString(), m_buffer.GetSize()); }

private:
    // Must stay declared before the writer: members are built in declaration order, and the writer
    // is constructed with a reference to this buffer.
    rapidjson::StringBuffer m_buffer;
    rapidjson::Writer<rapidjson::StringBuffer> m_writer;
};

// When the catalogue items were "added" to the panel: a fixed instant, so answers do not
// change between runs.
constexpr qint64 kAddedBase = 1704067200; // 2024-01-01 00:00 UTC

// ---- Guide programmes ----

struct ProgrammeIdea {
    // Points at string literals, which live as long as the program. They are turned into QString
    // as UTF-8 only when a programme is built.
    const char *title;
    const char *description;
};

// The recipe for one live category's schedule. Both lists need at least one entry and the lengths
// must be positive, because programme() and programmeAt() divide by the number of lengths, by
// their sum and by the number of ideas. The two lists may differ in size, since they are stepped
// through independently.
struct ScheduleStyle {
    // Matches an id in the live categories that the constructor sets up; a live category without a
    // style of its own borrows the first one through styleFor().
    QString categoryId;
    QList<int> minutes; // programme lengths, repeated in this order
    QList<ProgrammeIdea> ideas;
};

const QList<ScheduleStyle> &scheduleStyles()
{
    // Built once on first use and then left unchanged, so references handed out by styleFor() stay
    // valid. Changing a length moves the programmes of that category's channels at nearly all
    // dates, since start times are summed from these lengths.
    static const QList<ScheduleStyle> styles = {
        {QStringLiteral("1"),
         {60, 45, 90, 30, 60, 75},
         {{"Buongiorno Italia",
           "Il risveglio in compagnia: notizie leggere, ospiti in studio e le ricette del giorno."},
          {"Il quiz del Borgo", "Concorrenti da tutta Italia si sfidano su storia, geografia e "
                                "curiosità per il montepremi finale."},
          {"Pomeriggio insieme",
           "Chiacchiere, musica dal vivo e storie di vita raccontate dai protagonisti."},
          {"Cucina della nonna", "Ricette tradizionali regione per regione, con i consigli di "
                                 "chi le prepara da sempre."},
          {"Varietà del sabato",
           "Comici, cantanti e ballerini sul palco per una serata di puro divertimento."},
          {"La casa dei sogni", "Una squadra di artigiani trasforma in poche settimane una "
                                "vecchia casa di campagna."},
          {"Talk della sera",
           "Ospiti del mondo dello spettacolo si raccontano tra interviste e musica."},
          {"Giochi d'estate",
           "Squadre di paesi vicini si sfidano in prove buffe e spettacolari in piazza."}}},
        {QStringLiteral("2"),
         {30, 15, 30, 45, 30, 60},
         {{"TG Mattina", "Le notizie principali dall'Italia e dal mondo, con collegamenti "
                         "dalle redazioni regionali."},
          {"Meteo", "Le previsioni del tempo per le prossime ore e per il fine settimana."},
          {"Rassegna stampa", "Le prime pagine dei quotidiani commentate in studio."},
          {"Edizione del mezzogiorno",
           "Il notiziario di metà giornata con gli approfondimenti sui fatti del giorno."},
          {"Economia oggi",
           "Mercati, lavoro e imprese: le notizie economiche spiegate in modo semplice."},
          {"Linea diretta", "Il filo diretto con i telespettatori sui temi di attualità."},
          {"TG Sera", "Il notiziario serale con servizi, interviste e previsioni del tempo."},
          {"Speciale inchiesta", "Un'inchiesta della redazione su un tema che riguarda tutti."}}},
        {QStringLiteral("3"),
         {90, 60, 120, 30, 45},
         {{"Calcio: Campionato dei Borghi",
           "La partita di giornata in diretta, con commento e interviste a fine gara."},
          {"Studio Sport", "Risultati, gol e commenti sulla giornata sportiva."},
          {"Ciclismo: Giro delle Valli",
           "La tappa di oggi in diretta, dal chilometro zero all'arrivo in salita."},
          {"Pallavolo: Coppa Tricolore", "La sfida tra le migliori squadre del torneo."},
          {"Motori in pista", "Prove e gara del fine settimana, con le voci dai box."},
          {"Basket: il match della settimana", "Il grande incontro della settimana in diretta."},
          {"Tennis: Torneo di Primavera", "Gli incontri del giorno sui campi in terra rossa."},
          {"Sport e salute", "Consigli per tenersi in forma con allenatori ed esperti."}}},
        {QStringLiteral("4"),
         {15, 30, 25, 20, 30},
         {{"Cartoni del mattino", "Le avventure a cartoni animati preferite dai più piccoli."},
          {"Il mondo di Pino", "Pino e i suoi amici scoprono ogni giorno qualcosa di nuovo."},
          {"Girotondo", "Canzoni, balli e filastrocche da cantare tutti insieme."},
          {"Piccoli scienziati", "Esperimenti semplici e sicuri da fare a casa con mamma e papà."},
          {"Le fiabe della sera", "Le fiabe più belle raccontate prima di andare a dormire."},
          {"Capitan Biscotto",
           "Il capitano più goloso dei sette mari alla ricerca del forno perduto."},
          {"Disegna con noi", "Passo dopo passo, un disegno nuovo in ogni puntata."}}},
        {QStringLiteral("5"),
         {110, 95, 120, 100},
         {{"Prima visione: Fuga da Portofino",
           "Un ex pilota deve attraversare la Liguria con un carico misterioso."},
          {"Il giallo della sera: Delitto a Bellagio",
           "Un commissario in vacanza sul lago si ritrova a indagare su un ospite scomparso."},
          {"Commedia: Vacanze in Riviera",
           "Una famiglia numerosa e un appartamento prenotato due volte."},
          {"I classici: La bottega dell'orologiaio",
           "Nella Torino del dopoguerra un vecchio orologiaio prende un apprendista."},
          {"Cinema d'autore: Il silenzio delle colline",
           "Un fotografo torna nel paese natale e ritrova i segreti della sua infanzia."},
          {"Fantascienza: Orbita Zero",
           "L'equipaggio di una stazione orbitale perde il contatto con la Terra."}}},
        {QStringLiteral("6"),
         {60, 30, 60, 90},
         {{"Hit parade italiana", "Le canzoni più ascoltate della settimana."},
          {"Concerto dal vivo", "Un grande concerto registrato nelle piazze d'Italia."},
          {"Canzoni d'autore", "Le storie dietro le canzoni dei cantautori italiani."},
          {"Classica per tutti", "Le pagine più amate della musica classica, spiegate bene."},
          {"Videoclip no stop", "Un'ora di video musicali senza interruzioni."},
          {"Festival dei giovani", "I nuovi talenti della musica italiana in gara."}}},
        {QStringLiteral("7"),
         {50, 60, 45},
         {{"Natura selvaggia: gli Appennini",
           "Lupi, aquile e cervi nei parchi nazionali dell'Italia centrale."},
          {"Borghi d'Italia", "Viaggio nei paesi più belli, tra arte, storia e tradizioni."},
          {"Storie dal mare", "La vita dei pescatori e dei porti del Mediterraneo."},
          {"Il cielo stellato", "Pianeti, costellazioni e comete visti dalle nostre montagne."},
          {"Antiche civiltà", "Etruschi, Greci e Romani: le scoperte degli archeologi."},
          {"Vulcani", "Dall'Etna allo Stromboli, la forza del fuoco che ha fatto l'Italia."}}},
    };
    return styles;
}

// Finds a category's style by linear search, which is cheap for so short a list.
const ScheduleStyle &styleFor(const QString &categoryId)
{
    for (const ScheduleStyle &style : scheduleStyles())
        if (style.categoryId == categoryId)
            return style;
    // An unknown category falls back to the first style, so callers get a usable reference and
    // need no null check.
    return scheduleStyles().first();
}

// Every channel's schedule starts from here, shifted by a few minutes per channel.
const QDateTime &scheduleAnchor()
{
    // Kept in UTC so that adding seconds gives evenly spaced programmes with no jump at daylight
    // saving changes. Slot 0 of the channel with index 0 starts exactly here.
    static const QDateTime anchor = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    return anchor;
}

// Division that rounds towards minus infinity, so that instants before the anchor fall into
// negative cycles. The divisor must not be zero.
qint64 floorDiv(qint64 a, qint64 b)
{
    // C++ division cuts towards zero: -7 / 3 gives -2 with a remainder. The next line sees the
    // remainder and the differing signs and returns -3, while -6 / 3 divides evenly and stays -2.
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// ---- Catalogue data ----

const char *const kDirectors[] = {
    "Marco Bellini", "Giulia Ferraro", "Alessandro Conti", "Chiara Galli", "Davide Moretti",
    "Elena Ricci",   "Paolo Serra",    "Francesca Longo",  "Luca Marini",  "Sara Fontana"};
const char *const kActors[] = {"Andrea Greco",    "Valentina Rizzo",   "Matteo Lombardi",
                               "Federica Costa",  "Simone Barbieri",   "Martina Villa",
                               "Giorgio De Luca", "Alessia Mancini",   "Roberto Caruso",
                               "Ilaria Testa",    "Stefano Gentile",   "Laura Pellegrini",
                               "Nicola Ferri",    "Beatrice Marchetti"};

// Picks three actors by simple arithmetic on the seed, so an item keeps its cast from run to run.
// Seed 0 takes entries 0, 3 and 8; seed 2 takes 2, 13 and 22 % 14 = 8. The seed must not be
// negative, or the remainder would index before the array.
QString castFor(int seed)
{
    // Taken from the table itself, so adding or removing an actor needs no change here, though it
    // does reshuffle the casts.
    constexpr int count = int(std::size(kActors));
    return QStringLiteral("%1, %2, %3")
        .arg(QString::fromUtf8(kActors[seed % count]),
             QString::fromUtf8(kActors[(seed * 5 + 3) % count]),
             QString::fromUtf8(kActors[(seed * 7 + 8) % count]));
}

// One movie as typed into the table. The row's position decides the id, the director, the cast
// and, for plain "mkv", the media file, so new rows belong at the end if existing ids are to stay
// the same.
struct MovieRow {
    const char *title;
    int year;
    const char *rating;
    // Must be one of the ids in m_vodCategories; the constructor takes the genre from that
    // category's name and leaves it empty when none matches.
    const char *categoryId;
    const char *container; // "mkv2": Matroska with two audio languages and subtitles
    int minutes;
    const char *plot;
};

// clang-format off
const MovieRow kMovies[] = {
    // Film d'azione
    {"Fuga da Portofino", 2019, "6.8", "101", "mp4", 104, "Un ex pilota accetta un ultimo lavoro: portare un carico misterioso da Portofino a Marsiglia, inseguito da chi lo vuole a tutti i costi."},
    {"L'ultimo colpo", 2021, "7.1", "101", "mkv", 112, "Una banda di scassinatori in pensione si riunisce per svuotare il caveau di una banca milanese la notte di Capodanno."},
    {"Inseguimento a Napoli", 2017, "6.2", "101", "mp4", 98, "Un tassista napoletano si trova suo malgrado al centro di una caccia all'uomo tra i vicoli della città."},
    {"Codice Vesuvio", 2022, "6.9", "101", "mp4", 118, "Un'ingegnera scopre un sabotaggio alla rete di monitoraggio del vulcano e ha poche ore per fermarlo."},
    {"Sotto il fuoco", 2015, "5.9", "101", "mp4", 95, "Un reparto di vigili del fuoco affronta l'incendio più grande mai visto sull'Aspromonte."},
    {"Notte di tempesta", 2018, "6.4", "101", "mkv2", 101, "Una nave traghetto resta bloccata in mezzo all'Adriatico durante una burrasca, con un fuggitivo a bordo."},
    {"Il corriere", 2020, "6.6", "101", "mp4", 93, "Un fattorino in bicicletta consegna per sbaglio il pacco sbagliato e si ritrova inseguito per tutta Roma."},
    {"Ponte sullo Stretto", 2024, "7.3", "101", "mp4", 121, "Il giorno dell'inaugurazione del ponte, una squadra speciale deve sventare un ricatto milionario."},
    {"Caccia nel deserto", 2016, "5.7", "101", "mp4", 99, "Una fotografa italiana rapita nel Sahara e il fratello che parte da solo per riportarla a casa."},
    {"Operazione Laguna", 2023, "7.0", "101", "mkv", 108, "Tra calli e canali, la guardia costiera di Venezia sulle tracce di un traffico di opere d'arte rubate."},
    // Commedie
    {"Vacanze in Riviera", 2019, "6.5", "102", "mp4", 96, "Due famiglie prenotano lo stesso appartamento in Riviera per agosto: nessuna delle due vuole cedere."},
    {"Il matrimonio di mio cugino", 2018, "6.9", "102", "mp4", 102, "Un matrimonio in Puglia con trecento invitati, due suocere rivali e uno sposo che non si trova più."},
    {"Pasta e fagioli", 2014, "6.1", "102", "mp4", 91, "Uno chef stellato perde tutto e deve ripartire dalla trattoria di paese della zia."},
    {"Tutti a casa di nonna", 2021, "7.2", "102", "mkv", 99, "Per il novantesimo compleanno della nonna, tre generazioni sotto lo stesso tetto per un intero weekend."},
    {"Il vicino di ombrellone", 2022, "6.3", "102", "mp4", 94, "Un professore in pensione e un giovane influencer costretti a condividere la stessa fila in spiaggia."},
    {"Che Natale!", 2020, "5.8", "102", "mp4", 88, "Un Babbo Natale da centro commerciale deve salvare la vigilia di un intero quartiere."},
    {"Due cuori e una Vespa", 2017, "6.7", "102", "mp4", 97, "Un viaggio in Vespa dalla Sicilia al Trentino per consegnare una lettera d'amore scritta cinquant'anni fa."},
    {"Il professore distratto", 2016, "6.0", "102", "mp4", 92, "Un docente di matematica dimentica tutto, tranne i teoremi, fino al giorno in cui dimentica l'esame di maturità."},
    {"Pizza per tre", 2023, "6.6", "102", "mkv2", 100, "Tre fratelli ereditano la pizzeria del padre e non sono d'accordo su niente, nemmeno sulla margherita."},
    {"Un'estate di guai", 2024, "6.4", "102", "mp4", 95, "Un'estate in campeggio che doveva essere tranquilla diventa un susseguirsi di disastri."},
    // Drammatici
    {"La casa sul fiume", 2016, "7.4", "103", "mp4", 115, "Una famiglia di mugnai attraversa tre generazioni e una guerra lungo le rive del Po."},
    {"Lettere da Trieste", 2019, "7.8", "103", "mkv2", 124, "Il carteggio ritrovato tra due amanti separati dal confine racconta una storia d'amore lunga una vita."},
    {"Il silenzio delle colline", 2021, "7.5", "103", "mp4", 109, "Un fotografo torna nel paese delle Langhe dov'è cresciuto e ritrova i segreti della sua infanzia."},
    {"Ritorno a Matera", 2018, "7.0", "103", "mp4", 113, "Dopo trent'anni all'estero, un architetto torna nella città dei Sassi per restaurare la casa di famiglia."},
    {"Le stagioni di Anna", 2022, "7.6", "103", "mkv", 118, "Quattro stagioni nella vita di una giovane maestra in un paese di montagna negli anni Sessanta."},
    {"Il violinista di Cremona", 2015, "7.2", "103", "mp4", 106, "Un liutaio anziano e un violinista prodigio uniti dalla ricerca di uno strumento leggendario."},
    {"Sotto lo stesso cielo", 2020, "6.8", "103", "mp4", 102, "Due ragazzi di mondi diversi si incontrano ogni estate sulla stessa spiaggia della Calabria."},
    {"La bottega dell'orologiaio", 2013, "7.9", "103", "mp4", 111, "Nella Torino del dopoguerra, un vecchio orologiaio prende a bottega un ragazzo senza famiglia."},
    {"Nebbia in Val Padana", 2017, "6.9", "103", "mp4", 104, "Un camionista e sua figlia affrontano la notte più lunga della loro vita sull'autostrada del Sole."},
    {"L'ultima estate", 2023, "7.1", "103", "mp4", 99, "L'ultima estate prima dell'università, cinque amici e una promessa da mantenere."},
    // Animazione
    {"Il gatto di Venezia", 2018, "7.3", "104", "mp4", 84, "Un gatto randagio veneziano guida una bambina in un'avventura sui tetti della città durante il Carnevale."},
    {"Pino e il drago", 2020, "7.0", "104", "mp4", 81, "Il piccolo Pino scopre che il drago del castello ha solo paura del buio."},
    {"Le avventure di Tartarughino", 2016, "6.5", "104", "mp4", 79, "Una tartaruga lentissima decide di partecipare alla corsa più veloce del bosco."},
    {"Il piccolo gondoliere", 2021, "7.1", "104", "mkv2", 86, "Il figlio di un gondoliere sogna di vincere la Regata Storica con una barca costruita da sé."},
    {"Stelline", 2019, "6.8", "104", "mp4", 77, "Tre stelle cadenti atterrano in un paesino dell'Umbria e devono tornare in cielo entro l'alba."},
    {"Il bosco incantato", 2015, "6.6", "104", "mp4", 82, "Una volpe, un riccio e un gufo difendono il loro bosco dalle ruspe."},
    {"Il topo di campagna", 2017, "6.4", "104", "mp4", 80, "Un topolino di campagna in visita dal cugino di città scopre che la vita in metropoli non fa per lui."},
    {"La lucciola coraggiosa", 2022, "7.4", "104", "mp4", 85, "Una lucciola che non sa illuminarsi parte alla ricerca della sua luce."},
    {"Capitan Biscotto", 2023, "6.9", "104", "mkv", 83, "Il capitano più goloso dei sette mari cerca il leggendario forno perduto."},
    {"L'isola dei giocattoli", 2024, "7.2", "104", "mp4", 88, "I giocattoli dimenticati in soffitta trovano un'isola dove nessuno li abbandona più."},
    // Gialli e thriller
    {"Delitto a Bellagio", 2018, "6.9", "105", "mp4", 107, "Un commissario in vacanza sul lago di Como indaga sulla scomparsa di un ospite dell'albergo."},
    {"Il commissario e la nebbia", 2016, "7.1", "105", "mp4", 110, "Nella Ferrara d'inverno, un commissario taciturno insegue un assassino che colpisce solo con la nebbia."},
    {"Ombre su Bologna", 2021, "6.7", "105", "mkv", 103, "Una giornalista di cronaca nera riapre un caso che tutti volevano dimenticare."},
    {"L'enigma del campanile", 2019, "6.3", "105", "mp4", 98, "Un messaggio cifrato inciso sulle campane porta un professore di storia sulle tracce di un tesoro."},
    {"Morte al Palio", 2017, "6.5", "105", "mp4", 101, "Il giorno del Palio un fantino viene trovato morto: la città ha tre giorni per trovare il colpevole."},
    {"Il caso Ferretti", 2022, "7.3", "105", "mkv2", 116, "Un avvocato difende un uomo che tutti credono colpevole, e scopre di crederci anche lui."},
    {"Veleno in cantina", 2015, "6.0", "105", "mp4", 94, "Durante la vendemmia, in una grande cantina del Chianti, qualcuno avvelena il vino migliore."},
    {"Il mistero di Villa Clara", 2020, "6.8", "105", "mp4", 105, "Una villa sul Garda, un'eredità contesa e un testamento scomparso."},
    {"Testimone silenzioso", 2023, "7.0", "105", "mp4", 100, "L'unica testimone di un omicidio è una bambina che non parla da un anno."},
    {"L'ultimo treno per Genova", 2024, "6.6", "105", "mp4", 97, "Sul regionale della notte, sette passeggeri e un cadavere nel vagone di coda."},
    // Fantascienza
    {"Orbita Zero", 2021, "7.2", "106", "mp4", 114, "L'equipaggio italiano di una stazione orbitale perde ogni contatto con la Terra."},
    {"Marte chiama Roma", 2019, "6.4", "106", "mp4", 102, "Un radioamatore romano riceve un messaggio da una missione su Marte data per dispersa."},
    {"Il pianeta di vetro", 2022, "6.9", "106", "mkv", 119, "Una colonia scopre che il nuovo pianeta è fatto di cristalli che ricordano tutto."},
    {"Cronache del 2150", 2018, "6.1", "106", "mp4", 108, "Nella Milano del 2150 i ricordi si comprano e si vendono al mercato."},
    {"Segnale dalle stelle", 2016, "6.7", "106", "mp4", 111, "Un radiotelescopio in Sardegna capta un segnale che si ripete ogni sette minuti."},
    {"La macchina del tempo di nonna Pina", 2020, "6.5", "106", "mp4", 92, "Una nonna inventrice costruisce in garage una macchina del tempo, ma sbaglia anno."},
    {"Progetto Etna", 2023, "6.8", "106", "mkv2", 117, "Una centrale geotermica sperimentale sotto l'Etna sveglia qualcosa che dormiva da millenni."},
    {"Colonia Luna", 2017, "6.2", "106", "mp4", 105, "Il primo condominio sulla Luna, e i primi litigi tra vicini nello spazio."},
    {"L'ultimo astronauta", 2024, "7.4", "106", "mp4", 120, "L'ultimo astronauta in servizio deve decidere se tornare a casa o salvare la missione."},
    {"Gravità variabile", 2015, "5.9", "106", "mp4", 96, "Un esperimento fallito rende la gravità di un paesino toscano imprevedibile."},
};

// One series as typed into the table; the constructor expands it into seasons times
// episodesPerSeason episodes. As with movies, position decides the id and the cast, and also the
// episode names.
struct SeriesRow {
    const char *name;
    const char *categoryId;
    int year;
    const char *rating;
    const char *genre;
    // Keep this at 9 or below: episode ids and season ids each give the season a single decimal
    // digit.
    int seasons;
    // The same for each season of the show, and below 100, because the number fills the last two
    // digits of the episode id.
    int episodesPerSeason;
    // Uses the same codes as the movie table and applies to the whole show; for plain "mkv" the
    // file still varies from episode to episode.
    const char *container;
    // A typical length; the constructor moves each episode up to three minutes either side of it.
    int minutes;
    const char *plot;
};

const SeriesRow kSeries[] = {
    {"I segreti di Borgo Antico", "201", 2019, "7.6", "Dramma", 3, 6, "mp4", 50, "In un borgo medievale della Toscana, la morte del vecchio notaio porta alla luce i segreti di tutte le famiglie del paese."},
    {"Commissario Lanza", "203", 2017, "7.9", "Giallo", 3, 5, "mp4", 95, "Il commissario Lanza e la sua squadra risolvono i casi più difficili della provincia di Lecce."},
    {"La famiglia Esposito", "202", 2020, "7.1", "Commedia", 2, 8, "mp4", 30, "Padre, madre, quattro figli, due nonni e un cane in un appartamento di Napoli troppo piccolo per tutti."},
    {"Ospedale San Lorenzo", "201", 2018, "7.3", "Dramma", 3, 6, "mkv", 48, "Medici e infermieri del pronto soccorso di un grande ospedale romano, tra turni di notte e vite private."},
    {"Vita da condominio", "202", 2021, "6.8", "Commedia", 2, 6, "mp4", 25, "Le riunioni di condominio più litigiose d'Italia, una puntata dopo l'altra."},
    {"Il Grand Hotel delle Dolomiti", "201", 2022, "7.7", "Dramma storico", 2, 6, "mp4", 55, "Negli anni Venti, un grande albergo di montagna accoglie nobili, artisti e spie."},
    {"Cuochi in gara", "204", 2023, "6.9", "Intrattenimento", 1, 8, "mp4", 60, "Dodici cuochi amatoriali da tutta Italia si sfidano a colpi di ricette regionali."},
    {"L'Italia dall'alto", "204", 2016, "8.1", "Documentario", 2, 5, "mp4", 45, "Un viaggio in volo sopra coste, montagne, città e campagne italiane."},
    {"Detective in Vespa", "203", 2021, "7.2", "Giallo, Commedia", 2, 6, "mkv2", 50, "Una ex poliziotta apre un'agenzia investigativa a Rimini e gira la riviera in Vespa."},
    {"Le ragazze della sartoria", "201", 2020, "7.4", "Dramma", 2, 6, "mp4", 52, "Nella Milano degli anni Cinquanta, cinque sarte aprono un atelier che cambierà la moda."},
    {"Scuola Media Leopardi", "202", 2022, "6.7", "Commedia", 1, 8, "mp4", 28, "Un anno scolastico visto dalla sala professori di una scuola media di provincia."},
    {"Viaggio nei borghi", "204", 2019, "7.8", "Documentario", 3, 4, "mp4", 40, "Ogni puntata un borgo da scoprire, con le sue storie, i suoi sapori e i suoi abitanti."},
};
// clang-format on

const char *const kEpisodeNames[] = {
    "Il ritorno",     "Una nuova arrivata", "Segreti di famiglia", "La festa del paese",
    "Il temporale",   "Una lettera",        "Il grande giorno",    "Sospetti",
    "La verità",      "Un ospite inatteso", "Notte d'estate",      "Il patto",
    "Vecchie ferite", "La scelta",          "Fuori città",         "Il finale",
};

// Chooses which sample file stands behind an item. It needs the raw table code, since "mkv2" is
// reduced to "mkv" before it reaches clients and the difference would be lost.
DemoMediaFile fileForContainer(const QString &container, int seed)
{
    if (container == QLatin1String("mkv2"))
        return DemoMediaFile::MultiLanguageMkv;
    // Every third plain "mkv" item also gets the multi-language file, so that variant turns up
    // without being marked in the table. Seed 39 gives it, seeds 38 and 40 give the ordinary one.
    if (container == QLatin1String("mkv"))
        return seed % 3 == 0 ? DemoMediaFile::MultiLanguageMkv : DemoMediaFile::MovieMkv;
    // Catches "mp4" and also any code not handled above, so a mistyped container ends up as MP4.
    return DemoMediaFile::MovieMp4;
}

QString clockText(int minutes)
{
    // Pads hours and minutes to two digits in base 10, and seconds are always 00: 104 minutes
    // become 01:44:00 and 50 become 00:50:00.
    return QStringLiteral("%1:%2:00")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Joins the base address, an image folder and the item's id, as in base/images/posters/2001.png.
// The pattern supplies the slash, so the base should not end in one.
QString imageUrl(const QString &base, const char *kind, qint64 id)
{
    return QStringLiteral("%1/images/%2/%3.png").arg(base, QLatin1String(kind)).arg(id);
}

// A panel's rating is sometimes a number, more often its text; the demo sends both.
void writeRating(JsonOut &out, const QString &rating, qint64 seed)
{
    // The seed decides the JSON type: a multiple of 4 gives a number, anything else the original
    // text. The detail answers pass the id plus one, so an item can change type between list and
    // detail: movie 2003 is text in the list and a number in its detail.
    out.key("rating");
    if (seed % 4 == 0)
        out.number(rating.toDouble());
    else
        out.string(rating);
    // Halves the ten-point rating and rounds to one decimal: 6.8 * 5 is 34, and 34 / 10 gives 3.4.
    // This field is a number in every case.
    out.key("rating_5based").number(std::round(rating.toDouble() * 5.0) / 10.0);
}

} // namespace

// Fills the lists that the other methods read. The categories come first because the movie loop
// looks up genre names in them. Nothing is random or read from outside, so two catalogues built by
// the same program are equal.
DemoCatalogue::DemoCatalogue()
{
    // These ids tie three places together: the channel rows below, the schedule styles above and
    // the category filter of the live list.
    m_liveCategories = {
        {QStringLiteral("1"), QStringLiteral("Intrattenimento")},
        {QStringLiteral("2"), QStringLiteral("Notizie")},
        {QStringLiteral("3"), QStringLiteral("Sport")},
        {QStringLiteral("4"), QStringLiteral("Bambini")},
        {QStringLiteral("5"), QStringLiteral("Cinema")},
        {QStringLiteral("6"), QStringLiteral("Musica")},
        {QStringLiteral("7"), QStringLiteral("Documentari")},
    };
    // The ids are numeric text on purpose: the list answers also send them as integers in
    // category_ids, and toLongLong() would turn other text into 0.
    m_vodCategories = {
        {QStringLiteral("101"), QStringLiteral("Film d'azione")},
        {QStringLiteral("102"), QStringLiteral("Commedie")},
        {QStringLiteral("103"), QStringLiteral("Drammatici")},
        {QStringLiteral("104"), QStringLiteral("Animazione")},
        {QStringLiteral("105"), QStringLiteral("Gialli e thriller")},
        {QStringLiteral("106"), QStringLiteral("Fantascienza")},
    };
    // Series have their own id range, so a category id also tells which of the three lists it
    // belongs to. Unlike movies, series take their genre from the row and not from these names.
    m_seriesCategories = {
        {QStringLiteral("201"), QStringLiteral("Serie drammatiche")},
        {QStringLiteral("202"), QStringLiteral("Serie comiche")},
        {QStringLiteral("203"), QStringLiteral("Serie gialle")},
        {QStringLiteral("204"), QStringLiteral("Documentari e intrattenimento")},
    };

    // Local to the constructor, since the rows are copied into DemoChannel objects and not needed
    // afterwards.
    struct ChannelRow {
        const char *name;
        const char *categoryId;
        // The guide id announced in the JSON channel list; an empty text is sent there as null.
        const char *epgChannelId;
        // The id the channel carries in the XMLTV document. It may differ from the announced one:
        // "Stadio Uno HD" announces "StadioUno.it" but is listed as "stadiouno.it", which gives a
        // player a difference in letter case to cope with.
        const char *xmltvId;
        // How many days of past programmes the channel claims to keep; 0 means that it has no
        // archive.
        int archiveDays;
    };
    // Two channels carry no guide id, as is common: one is found in the guide by its stream
    // id, the other by its name.
    // clang-format off
    const ChannelRow rows[] = {
        {"Canale Aurora HD", "1", "canaleaurora.it", "canaleaurora.it", 7},
        {"TeleLago", "1", "telelago.it", "telelago.it", 3},
        {"Rete Levante", "1", "retelevante.it", "retelevante.it", 0},
        {"Tele Colli", "1", "telecolli.it", "telecolli.it", 0},
        {"Canale Girasole", "1", "girasole.it", "girasole.it", 2},
        {"Onda Serena", "1", "ondaserena.it", "ondaserena.it", 0},
        {"Piazza TV", "1", "piazzatv.it", "piazzatv.it", 0},
        {"Meridiana Notizie", "2", "meridiana.it", "meridiana.it", 7},
        {"Cronaca Ora", "2", "cronacaora.it", "cronacaora.it", 1},
        {"TG Borgo 24", "2", "tgborgo24.it", "tgborgo24.it", 0},
        {"Notizie dal Golfo", "2", "", "1011", 0},
        {"Parlamento Aperto", "2", "parlamentoaperto.it", "parlamentoaperto.it", 0},
        {"Stadio Uno HD", "3", "StadioUno.it", "stadiouno.it", 3},
        {"Arena Sport", "3", "arenasport.it", "arenasport.it", 0},
        {"Giro Sport", "3", "girosport.it", "girosport.it", 0},
        {"Rete Volley", "3", "", "volley.tv", 0},
        {"Motori Tricolore", "3", "motoritricolore.it", "motoritricolore.it", 0},
        {"Girotondo TV", "4", "girotondo.it", "girotondo.it", 0},
        {"Cartoni Allegri", "4", "cartoniallegri.it", "cartoniallegri.it", 2},
        {"Piccoli Esploratori", "4", "piccoliesploratori.it", "piccoliesploratori.it", 0},
        {"Canale Arcobaleno", "4", "arcobaleno.it", "arcobaleno.it", 0},
        {"Cinema Notte", "5", "cinemanotte.it", "cinemanotte.it", 7},
        {"Cinema Classico", "5", "cinemaclassico.it", "cinemaclassico.it", 0},
        {"Grande Schermo HD", "5", "grandeschermo.it", "grandeschermo.it", 3},
        {"Sala Giallo", "5", "salagiallo.it", "salagiallo.it", 0},
        {"Musica Viva", "6", "musicaviva.it", "musicaviva.it", 0},
        {"Note Italiane", "6", "noteitaliane.it", "noteitaliane.it", 0},
        {"Sinfonia TV", "6", "sinfonia.it", "sinfonia.it", 0},
        {"Natura Selvaggia", "7", "naturaselvaggia.it", "naturaselvaggia.it", 2},
        {"Storia e Memoria", "7", "storiaememoria.it", "storiaememoria.it", 0},
    };
    // clang-format on
    int index = 0;
    for (const ChannelRow &row : rows) {
        DemoChannel channel;
        // Position matters here: "Notizie dal Golfo" is the eleventh row, so it gets 1001 + 10 =
        // 1011, the same number written in its XMLTV id. Inserting a row above it would break that
        // match by stream id.
        channel.id = 1001 + index;
        channel.name = QString::fromUtf8(row.name);
        channel.categoryId = QString::fromUtf8(row.categoryId);
        channel.epgChannelId = QString::fromUtf8(row.epgChannelId);
        channel.xmltvId = QString::fromUtf8(row.xmltvId);
        channel.archiveDays = row.archiveDays;
        // The increment has to come after the id is computed, as both use the same counter. The
        // stored index later gives the list number, the time shift and the choice of programmes.
        channel.index = index++;
        m_channels.append(channel);
    }

    index = 0;
    for (const MovieRow &row : kMovies) {
        DemoMovie movie;
        // Movies are numbered from 2001, away from channels at 1001 and series at 301, so an id
        // used with the wrong lookup finds nothing.
        movie.id = 2001 + index;
        movie.title = QString::fromUtf8(row.title);
        movie.year = row.year;
        movie.rating = QString::fromUtf8(row.rating);
        movie.categoryId = QString::fromUtf8(row.categoryId);
        const QString container = QString::fromUtf8(row.container);
        // The prefix test covers both "mkv" and "mkv2", so clients see a real file extension and
        // not the internal code.
        movie.container = container.startsWith(QLatin1String("mkv")) ? QStringLiteral("mkv")
                                                                     : QStringLiteral("mp4");
        // Uses the raw code and a seed counted from 1, which equals the movie's number in the
        // list.
        movie.file = fileForContainer(container, index + 1);
        // Walks through the directors in order and starts again at the end, so the movies at index
        // 0 and index 10 share one.
        movie.director = QString::fromUtf8(kDirectors[index % std::size(kDirectors)]);
        movie.cast = castFor(index);
        // The genre is the name of the movie's category. as_const keeps the range loop from
        // detaching the shared Qt list, which would copy it for nothing.
        for (const DemoCategory &category : std::as_const(m_vodCategories))
            if (category.id == movie.categoryId)
                movie.genre = category.name;
        movie.minutes = row.minutes;
        movie.plot = QString::fromUtf8(row.plot);
        m_movies.append(movie);
        ++index;
    }

    index = 0;
    for (const SeriesRow &row : kSeries) {
        DemoSeries show;
        show.id = 301 + index;
        show.name = QString::fromUtf8(row.name);
        show.categoryId = QString::fromUtf8(row.categoryId);
        show.year = row.year;
        show.rating = QString::fromUtf8(row.rating);
        show.genre = QString::fromUtf8(row.genre);
        // Starts three seeds further on, so the first series does not have the same cast as the
        // first movie.
        show.cast = castFor(index + 3);
        show.plot = QString::fromUtf8(row.plot);
        show.minutes = row.minutes;
        show.seasons = row.seasons;
        const QString container = QString::fromUtf8(row.container);
        // Episodes are appended season by season and in number order. seriesInfoAnswer() relies on
        // this when it groups them, so the nesting of these loops must not be swapped.
        for (int season = 1; season <= row.seasons; ++season) {
            for (int number = 1; number <= row.episodesPerSeason; ++number) {
                DemoEpisode episode;
                // Packs position, season and number into separate decimal places: the second
                // series (index 1), season 2, episode 5 gives 40000 + 1000 + 200 + 5 = 41205. Ids
                // stay unique as long as each part fits its place.
                episode.id = 40000 + index * 1000 + season * 100 + number;
                episode.season = season;
                episode.number = number;
                // The number moves one name at a time, so the episodes of a season differ in name
                // while there are no more than 16 of them. The first series' S01E01 gets (0 + 5 +
                // 1) % 16 = 6, "Il grande giorno".
                const int nameIndex =
                    (index * 3 + season * 5 + number) % int(std::size(kEpisodeNames));
                episode.title = QStringLiteral("%1 - S%2E%3 - %4")
                                    .arg(show.name)
                                    .arg(season, 2, 10, QLatin1Char('0'))
                                    .arg(number, 2, 10, QLatin1Char('0'))
                                    .arg(QString::fromUtf8(kEpisodeNames[nameIndex]));
                episode.container = container.startsWith(QLatin1String("mkv"))
                                        ? QStringLiteral("mkv")
                                        : QStringLiteral("mp4");
                // Seeded with the episode number, so in a plain "mkv" show episodes 3 and 6 of
                // each season carry the multi-language file.
                episode.file = fileForContainer(container, number);
                // The remainder runs from 0 to 6, so the length moves between 3 minutes less and 3
                // more. For a 50 minute show, episodes 1, 2 and 3 last 50, 53 and 49 minutes.
                episode.minutes = row.minutes - 3 + (number * 3) % 7;
                episode.plot = QStringLiteral("Stagione %1, episodio %2 di \"%3\": %4")
                                   .arg(season)
                                   .arg(number)
                                   .arg(show.name, QString::fromUtf8(kEpisodeNames[nameIndex]));
                show.episodes.append(episode);
            }
        }
        m_series.append(show);
        ++index;
    }
}

// Returns a pointer into the catalogue's own list, or null for an unknown id. The caller must not
// delete it and may use it only while the catalogue exists and its list is unchanged.
const DemoChannel *DemoCatalogue::channel(qint64 id) const
{
    for (const DemoChannel &channel : m_channels)
        if (channel.id == id)
            return &channel;
    return nullptr;
}

// Follows the same rules as channel(): the result is borrowed, and null means that no movie has
// this id.
const DemoMovie *DemoCatalogue::movie(qint64 id) const
{
    for (const DemoMovie &movie : m_movies)
        if (movie.id == id)
            return &movie;
    return nullptr;
}

// Gives the whole show with its episodes, borrowed from the catalogue, or null for an unknown id.
const DemoSeries *DemoCatalogue::seriesById(qint64 id) const
{
    for (const DemoSeries &show : m_series)
        if (show.id == id)
            return &show;
    return nullptr;
}

// Searches through all shows, since an episode is asked for by its id alone. This works because
// the id contains the show's position and so is unique across series.
const DemoEpisode *DemoCatalogue::episode(qint64 id) const
{
    for (const DemoSeries &show : m_series)
        for (const DemoEpisode &episode : show.episodes)
            if (episode.id == id)
                return &episode;
    return nullptr;
}

// ---- player_api.php answers ----

QByteArray DemoCatalogue::accountAnswer(const QString &username, const QString &base,
                                        const QDateTime &now) const
{
    // The base address is taken apart so that the answer reports the host and port the caller
    // passed in, not fixed ones.
    const QUrl url(base);
    JsonOut out;
    out.beginObject().key("user_info").beginObject();
    out.field("username", username);
    // Panels echo the password here too; there is no need to send it back.
    out.field("message", "Benvenuto nel provider dimostrativo di Dezav EZIV");
    // This flag is always 1: the method checks no credentials, so any check of the user has to
    // happen before it is called.
    out.field("auth", 1);
    out.field("status", "Active");
    // Expiry is counted from the given time, so the account always has 365 days left. It is sent
    // as text, while timestamp_now below is a number; a player has to accept both forms.
    out.field("exp_date", QString::number(now.addDays(365).toSecsSinceEpoch()));
    out.field("is_trial", "0");
    out.field("active_cons", "0");
    out.field("created_at", QString::number(now.addDays(-30).toSecsSinceEpoch()));
    out.field("max_connections", "2");
    out.key("allowed_output_formats").beginArray().string(QStringLiteral("m3u8"));
    out.string(QStringLiteral("ts")).endArray();
    out.endObject();
    out.key("server_info").beginObject();
    out.field("url", url.host());
    // An address without an explicit port reports 80, the default for the http protocol named
    // below.
    out.field("port", QString::number(url.port(80)));
    out.field("https_port", "");
    out.field("server_protocol", "http");
    out.field("rtmp_port", "");
    out.field("timezone", "Europe/Rome");
    out.field("timestamp_now", now.toSecsSinceEpoch());
    // The panel's own clock, in the zone it names.
    out.field(
        "time_now",
        now.toTimeZone(QTimeZone("Europe/Rome")).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    out.endObject().endObject();
    return out.bytes();
}

// Serves any category list, live, movies or series, since all three hold the same type. An empty
// list gives an empty array.
QByteArray DemoCatalogue::categoriesAnswer(const QList<DemoCategory> &categories) const
{
    JsonOut out;
    out.beginArray();
    for (const DemoCategory &category : categories) {
        out.beginObject();
        out.field("category_id", category.id);
        out.field("category_name", category.name);
        // Every category is sent as top level, because the catalogue has no nesting.
        out.field("parent_id", 0);
        out.endObject();
    }
    out.endArray();
    return out.bytes();
}

QByteArray DemoCatalogue::liveStreamsAnswer(const QString &base, const QString &categoryId) const
{
    JsonOut out;
    out.beginArray();
    for (const DemoChannel &channel : m_channels) {
        // An empty category id means no filter. An id that matches nothing gives an empty array
        // rather than an error.
        if (!categoryId.isEmpty() && channel.categoryId != categoryId)
            continue;
        out.beginObject();
        // Uses the channel's place in the full list, so its number stays the same when the list is
        // filtered.
        out.field("num", channel.index + 1);
        out.field("name", channel.name);
        out.field("stream_type", "live");
        out.field("stream_id", channel.id);
        out.field("stream_icon", imageUrl(base, "logos", channel.id));
        out.textOrNull("epg_channel_id", channel.epgChannelId);
        // Channels are spaced one hour apart, so sorting by date added gives a definite order. The
        // value is sent as text.
        out.field("added", QString::number(kAddedBase + channel.index * 3600));
        out.field("is_adult", "0");
        out.field("category_id", channel.categoryId);
        // Repeats the single category as an array of integers, next to the text form in
        // category_id.
        out.key("category_ids").beginArray().integer(channel.categoryId.toLongLong()).endArray();
        out.field("custom_sid", "");
        out.field("tv_archive", channel.archiveDays > 0 ? 1 : 0);
        out.field("direct_source", "");
        // Some panels send the archive depth as text.
        out.key("tv_archive_duration");
        // Only the seven-day channels send text; the others, including those with 0, send a
        // number. Both forms therefore occur within one answer.
        if (channel.archiveDays == 7)
            out.string(QStringLiteral("7"));
        else
            out.integer(channel.archiveDays);
        out.field("thumbnail", "");
        out.endObject();
    }
    out.endArray();
    return out.bytes();
}

QByteArray DemoCatalogue::vodStreamsAnswer(const QString &base, const QString &categoryId) const
{
    JsonOut out;
    out.beginArray();
    int num = 0;
    for (const DemoMovie &movie : m_movies) {
        // Counted before the filter, so a skipped movie still uses up its number: the first comedy
        // is 11 even when only category 102 is requested.
        ++num;
        if (!categoryId.isEmpty() && movie.categoryId != categoryId)
            continue;
        out.beginObject();
        out.field("num", num);
        // The year is joined to the name here, while title stays bare, giving "Fuga da Portofino
        // (2019)" and "Fuga da Portofino".
        out.field("name", QStringLiteral("%1 (%2)").arg(movie.title).arg(movie.year));
        out.field("title", movie.title);
        out.field("year", QString::number(movie.year));
        out.field("stream_type", "movie");
        out.field("stream_id", movie.id);
        out.field("stream_icon", imageUrl(base, "posters", movie.id));
        writeRating(out, movie.rating, movie.id);
        // Movies are one day apart, and counting starts at 1, so the first is dated 2 January
        // 2024.
        out.field("added", QString::number(kAddedBase + num * 86400));
        out.field("is_adult", "0");
        out.field("category_id", movie.categoryId);
        out.key("category_ids").beginArray().integer(movie.categoryId.toLongLong()).endArray();
        out.field("container_extension", movie.container);
        out.field("custom_sid", "");
        out.field("direct_source", "");
        out.endObject();
    }
    out.endArray();
    return out.bytes();
}

QByteArray DemoCatalogue::seriesAnswer(const QString &base, const QString &categoryId) const
{
    JsonOut out;
    out.beginArray();
    int num = 0;
    for (const DemoSeries &show : m_series) {
        // As in the movie list, numbering comes before filtering, and the number also sets
        // last_modified below.
        ++num;
        if (!categoryId.isEmpty() && show.categoryId != categoryId)
            continue;
        out.beginObject();
        out.field("num", num);
        out.field("name", show.name);
        out.field("title", show.name);
        out.field("year", QString::number(show.year));
        out.field("stream_type", "series");
        out.field("series_id", show.id);
        out.field("cover", imageUrl(base, "covers", show.id));
        out.field("plot", show.plot);
        out.field("cast", show.cast);
        out.field("director", "");
        out.field("genre", show.genre);
        out.field("releaseDate", QStringLiteral("%1-09-15").arg(show.year));
        out.field("last_modified", QString::number(kAddedBase + num * 86400));
        writeRating(out, show.rating, show.id);
        out.key("backdrop_path").beginArray().endArray();
        out.field("youtube_trailer", "");
        // The run time goes out as text here, whereas the movie detail sends it as a number under
        // the same key.
        out.field("episode_run_time", QString::number(show.minutes));
        out.field("category_id", show.categoryId);
        out.key("category_ids").beginArray().integer(show.categoryId.toLongLong()).endArray();
        out.endObject();
    }
    out.endArray();
    return out.bytes();
}

QByteArray DemoCatalogue::vodInfoAnswer(const QString &base, qint64 vodId) const
{
    const DemoMovie *found = movie(vodId);
    JsonOut out;
    // An unknown id still gives valid JSON, but info is then an empty array instead of an object,
    // and movie_data is missing.
    if (!found) {
        // What panels answer for an id they do not know.
        out.beginObject().key("info").beginArray().endArray().endObject();
        return out.bytes();
    }
    const DemoMovie &m = *found;
    const QString poster = imageUrl(base, "posters", m.id);
    out.beginObject().key("info").beginObject();
    out.field("name", m.title);
    out.field("o_name", m.title);
    out.field("cover_big", poster);
    out.field("movie_image", poster);
    out.field("release_date", QStringLiteral("%1-10-01").arg(m.year));
    out.field("episode_run_time", m.minutes);
    out.field("youtube_trailer", "");
    out.field("director", m.director);
    out.field("actors", m.cast);
    out.field("cast", m.cast);
    out.field("description", m.plot);
    out.field("plot", m.plot);
    out.field("age", "");
    out.field("country", "Italia");
    out.field("genre", m.genre);
    out.key("backdrop_path").beginArray().string(poster).endArray();
    // Seconds and clock text come from the same minutes, so they agree: 104 minutes give 6240 and
    // 01:44:00.
    out.field("duration_secs", m.minutes * 60);
    out.field("duration", clockText(m.minutes));
    out.field("bitrate", 900);
    // The shifted seed makes some movies change the JSON type of their rating between the list and
    // this answer.
    writeRating(out, m.rating, m.id + 1);
    out.field("releasedate", QStringLiteral("%1-10-01").arg(m.year));
    out.key("subtitles").beginArray();
    // Follows the file actually chosen, not the container, so an ordinary MKV reports no
    // subtitles.
    if (m.file == DemoMediaFile::MultiLanguageMkv)
        out.string(QStringLiteral("Italiano"));
    out.endArray();
    out.endObject();
    out.key("movie_data").beginObject();
    out.field("stream_id", m.id);
    out.field("name", QStringLiteral("%1 (%2)").arg(m.title).arg(m.year));
    out.field("title", m.title);
    out.field("year", QString::number(m.year));
    // Uses the bare base instant, so this date differs from the one in the movie list, which adds
    // days by position.
    out.field("added", QString::number(kAddedBase));
    out.field("category_id", m.categoryId);
    out.key("category_ids").beginArray().integer(m.categoryId.toLongLong()).endArray();
    out.field("container_extension", m.container);
    out.field("custom_sid", "");
    out.field("direct_source", "");
    out.endObject().endObject();
    return out.bytes();
}

QByteArray DemoCatalogue::seriesInfoAnswer(const QString &base, qint64 seriesId) const
{
    const DemoSeries *found = seriesById(seriesId);
    JsonOut out;
    // For an unknown series the whole answer is an empty array, not an object as in the normal
    // case.
    if (!found) {
        out.beginArray().endArray();
        return out.bytes();
    }
    const DemoSeries &show = *found;
    const QString cover = imageUrl(base, "covers", show.id);
    out.beginObject().key("seasons").beginArray();
    for (int season = 1; season <= show.seasons; ++season) {
        // Counts the stored episodes instead of trusting a fixed figure, so episode_count matches
        // what the episodes section below lists.
        const auto count = std::count_if(show.episodes.begin(), show.episodes.end(),
                                         [&](const DemoEpisode &e) { return e.season == season; });
        out.beginObject();
        // Each season airs one year after the one before: season 3 of a show from 2019 is dated
        // 2021-09-15.
        out.field("air_date", QStringLiteral("%1-09-15").arg(show.year + season - 1));
        // The cast picks the qint64 overload. The count has the iterator's difference type, which
        // on some platforms is long, and that would fit the int and qint64 overloads equally well.
        out.field("episode_count", qint64(count));
        // Appends the season digit to the series id, so season 2 of series 301 becomes 3012.
        out.field("id", show.id * 10 + season);
        out.field("name", QStringLiteral("Stagione %1").arg(season));
        out.field("overview", "");
        out.field("season_number", season);
        out.field("cover", cover);
        out.field("cover_big", cover);
        out.endObject();
    }
    out.endArray();

    out.key("info").beginObject();
    out.field("name", show.name);
    out.field("title", show.name);
    out.field("year", QString::number(show.year));
    out.field("cover", cover);
    out.field("plot", show.plot);
    out.field("cast", show.cast);
    out.field("director", "");
    out.field("genre", show.genre);
    out.field("releaseDate", QStringLiteral("%1-09-15").arg(show.year));
    out.field("last_modified", QString::number(kAddedBase));
    writeRating(out, show.rating, show.id + 1);
    out.key("backdrop_path").beginArray().string(cover).endArray();
    out.field("youtube_trailer", "");
    out.field("episode_run_time", QString::number(show.minutes));
    out.field("category_id", show.categoryId);
    out.key("category_ids").beginArray().integer(show.categoryId.toLongLong()).endArray();
    out.endObject();

    out.key("episodes").beginObject();
    // Season 0 means that no season array is open yet; real seasons start at 1.
    int season = 0;
    for (const DemoEpisode &episode : show.episodes) {
        // Opens a new array keyed by season number whenever the season changes, after closing the
        // previous one. This needs the episodes sorted by season: a season that came back later
        // would write the same key twice.
        if (episode.season != season) {
            if (season != 0)
                out.endArray();
            season = episode.season;
            const QByteArray key = QByteArray::number(season);
            out.key(key.constData()).beginArray();
        }
        out.beginObject();
        // The episode id is sent as text, while episode_num next to it is a number.
        out.field("id", QString::number(episode.id));
        out.field("episode_num", episode.number);
        out.field("title", episode.title);
        out.field("container_extension", episode.container);
        out.key("info").beginObject();
        // Episode 1 falls on the 11th, episode 2 on the 12th and so on, in the same year as the
        // season's air_date. Numbers up to 20 stay within September.
        out.field("release_date", QStringLiteral("%1-09-%2")
                                      .arg(show.year + episode.season - 1)
                                      .arg(episode.number + 10, 2, 10, QLatin1Char('0')));
        out.field("plot", episode.plot);
        out.field("duration_secs", episode.minutes * 60);
        out.field("duration", clockText(episode.minutes));
        out.field("movie_image", cover);
        out.field("bitrate", 900);
        out.field("rating", show.rating);
        out.field("season", QString::number(episode.season));
        out.endObject();
        out.key("subtitles").beginArray().endArray();
        out.field("custom_sid", "");
        // Spaces the episodes one week apart by number, starting again with each season.
        out.field("added", QString::number(kAddedBase + episode.number * 604800));
        out.field("season", episode.season);
        out.field("direct_source", "");
        out.endObject();
    }
    // Closes the last season's array, which no season change follows. For a show without episodes
    // nothing was opened, and the section stays an empty object.
    if (season != 0)
        out.endArray();
    out.endObject().endObject();
    return out.bytes();
}

// ---- Guide ----

DemoProgramme DemoCatalogue::programme(const DemoChannel &channel, qint64 index) const
{
    // Computes one programme directly from its index, without walking the schedule. Indexes run
    // without gaps in both directions, and each programme ends where the next begins. For the
    // first channel (category 1), index 7 is cycle 1, slot 1: 360 + 60 = 420 minutes, so it runs
    // from 07:00 to 07:45 UTC on 1 January 2024.
    const ScheduleStyle &style = styleFor(channel.categoryId);
    const qint64 count = style.minutes.size();
    // The length of one full round of the style, 360 minutes for category 1. It need not be a
    // whole day, so programmes can fall at different hours on different days.
    qint64 cycleMinutes = 0;
    for (int m : style.minutes)
        cycleMinutes += m;
    // Must round down and not towards zero, or slot would be negative for programmes before the
    // anchor. With 6 lengths, index -1 gives cycle -1 and slot 5, the last slot of the round
    // before.
    const qint64 cycle = floorDiv(index, count);
    const qint64 slot = index - cycle * count;
    qint64 offset = cycle * cycleMinutes;
    // Adds the lengths of the earlier slots in the round. For index -1 in category 1 that is -360
    // + 285 = -75 minutes, a start at 22:45 on 31 December 2023.
    for (qint64 i = 0; i < slot; ++i)
        offset += style.minutes[int(i)];

    DemoProgramme p;
    p.index = index;
    // Each channel runs five minutes behind the previous one, so programme changes do not all fall
    // together. programmeAt() subtracts the same shift, and the two must be changed together.
    p.start = scheduleAnchor().addSecs((offset + channel.index * 5) * 60);
    p.end = p.start.addSecs(qint64(style.minutes[int(slot)]) * 60);
    // Step through the ideas with a stride prime to their count, so the same programme does
    // not come back at the same hour every day.
    const qint64 ideas = style.ideas.size();
    // The lists hold 6, 7 or 8 ideas, and a step of 5 visits each of them before repeating. A list
    // of 5 or 10 would break this: with 5, a channel would show one idea for ever. The term of 3
    // per channel makes channels of the same category start at different ideas.
    qint64 pick = (index * 5 + channel.index * 3) % ideas;
    // The C++ remainder keeps the sign of its left side, so indexes before the anchor can give a
    // negative pick: -5 % 8 is -5, which becomes 3.
    if (pick < 0)
        pick += ideas;
    p.title = QString::fromUtf8(style.ideas[int(pick)].title);
    p.description = QString::fromUtf8(style.ideas[int(pick)].description);
    return p;
}

// Finds the programme running at an instant, such that start <= at < end. At the exact moment of a
// change it returns the one that begins.
DemoProgramme DemoCatalogue::programmeAt(const DemoChannel &channel, const QDateTime &at) const
{
    const ScheduleStyle &style = styleFor(channel.categoryId);
    qint64 cycleMinutes = 0;
    for (int m : style.minutes)
        cycleMinutes += m;
    // Seconds since this channel's own slot 0, with the channel shift from programme() taken off.
    // Negative for earlier instants, which floorDiv() handles.
    const qint64 sinceAnchor = scheduleAnchor().secsTo(at) - qint64(channel.index) * 5 * 60;
    // Jump to the cycle that holds the instant, then walk its few slots.
    qint64 index = floorDiv(sinceAnchor, cycleMinutes * 60) * style.minutes.size();
    DemoProgramme p = programme(channel, index);
    // Using <= moves on when a programme ends exactly at the instant, which keeps the end
    // exclusive.
    while (p.end <= at)
        p = programme(channel, ++index);
    // Secures the other bound, should the jump land just after the instant. Stepping back keeps
    // the end bound true as well, since programmes join without gaps.
    while (p.start > at)
        p = programme(channel, --index);
    return p;
}

QList<DemoProgramme> DemoCatalogue::schedule(const DemoChannel &channel, const QDateTime &from,
                                             const QDateTime &to) const
{
    QList<DemoProgramme> result;
    // Begins with the programme already running at the start of the window, so the first entry may
    // start before it.
    DemoProgramme p = programmeAt(channel, from);
    // The end is exclusive for starts: a programme beginning exactly at the end is left out, while
    // one that begins earlier is kept whole even if it runs past it.
    while (p.start < to) {
        result.append(p);
        p = programme(channel, p.index + 1);
    }
    return result;
}

QByteArray DemoCatalogue::shortEpgAnswer(qint64 streamId, int limit, const QDateTime &now) const
{
    JsonOut out;
    out.beginObject().key("epg_listings").beginArray();
    // An unknown stream id is not an error; the answer is then an object with an empty
    // epg_listings array.
    if (const DemoChannel *ch = channel(streamId)) {
        const qint64 current = programmeAt(*ch, now).index;
        // Three past programmes and the current one take 4 places, and the rest go to upcoming
        // ones, at least 4 of them. A limit of 10 gives 3 + 1 + 6 = 10 entries, but a limit of 4
        // still gives 8, so the limit is not a strict maximum.
        const qint64 upcoming = std::max(limit - 4, 4);
        for (qint64 index = current - 3; index <= current + upcoming; ++index) {
            const DemoProgramme p = programme(*ch, index);
            // Panels write the wall-clock time of their own zone; the demo runs on the same
            // machine as the player, so that is the local zone.
            const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
            out.beginObject();
            // Combines the channel id with the last five digits of the index: index 8 on channel
            // 1001 becomes 100100008. The same programme keeps its id from one request to the
            // next.
            out.field("id", QString::number(ch->id * 100000 + (p.index % 100000)));
            out.field("epg_id", QString::number(ch->id));
            // Titles and descriptions travel as Base64 of their UTF-8 bytes, so a client must
            // decode them. Base64 is plain ASCII, so reading it as Latin-1 loses nothing.
            out.field("title", QString::fromLatin1(p.title.toUtf8().toBase64()));
            out.field("lang", "it");
            out.field("start", p.start.toLocalTime().toString(format));
            out.field("end", p.end.toLocalTime().toString(format));
            out.field("description", QString::fromLatin1(p.description.toUtf8().toBase64()));
            out.field("channel_id", ch->xmltvId);
            // Unlike the start and end texts, these are seconds since the epoch and do not depend
            // on a time zone.
            out.field("start_timestamp", QString::number(p.start.toSecsSinceEpoch()));
            out.field("stop_timestamp", QString::number(p.end.toSecsSinceEpoch()));
            // Compares indexes, not times, so exactly one entry is marked.
            out.field("now_playing", index == current ? 1 : 0);
            // Requires that the channel keeps an archive and that the programme is over; the one
            // running now is sent as 0.
            out.field("has_archive", ch->archiveDays > 0 && p.end <= now ? 1 : 0);
            out.endObject();
        }
    }
    out.endArray().endObject();
    return out.bytes();
}

QByteArray DemoCatalogue::xmltvDocument(const QString &base, const QDateTime &now) const
{
    // Times are written at a fixed +0100, as many Italian guides do all year round.
    const auto xmltvTime = [](const QDateTime &utc) {
        // The shift of 3600 seconds and the +0100 suffix belong together: 07:00 UTC is written as
        // 080000 +0100, which is the same instant. Changing one without the other would move the
        // whole guide.
        return utc.toUTC().addSecs(3600).toString(QStringLiteral("yyyyMMddHHmmss")) +
               QStringLiteral(" +0100");
    };
    QByteArray document;
    QXmlStreamWriter xml(&document);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("tv"));
    xml.writeAttribute(QStringLiteral("generator-info-name"), QStringLiteral("Dezav EZIV demo"));
    // The channels are written first and the programmes in a second pass, so each programme refers
    // to a channel id already seen in the document.
    for (const DemoChannel &channel : m_channels) {
        xml.writeStartElement(QStringLiteral("channel"));
        // Uses the XMLTV id, not the one announced in the JSON list, so a channel announced
        // without a guide id still appears here.
        xml.writeAttribute(QStringLiteral("id"), channel.xmltvId);
        xml.writeStartElement(QStringLiteral("display-name"));
        xml.writeAttribute(QStringLiteral("lang"), QStringLiteral("it"));
        xml.writeCharacters(channel.name);
        xml.writeEndElement();
        // An empty element closes itself, and the src attribute below still attaches to it. It
        // needs no end call of its own; the next writeEndElement() closes the channel.
        xml.writeEmptyElement(QStringLiteral("icon"));
        xml.writeAttribute(QStringLiteral("src"), imageUrl(base, "logos", channel.id));
        xml.writeEndElement();
    }
    // The window reaches 25 hours either side of now, a full day each way with an hour to spare.
    // The archive can claim up to 7 days, but the guide does not go back that far.
    const QDateTime from = now.addSecs(-25 * 3600);
    const QDateTime to = now.addSecs(25 * 3600);
    for (const DemoChannel &channel : m_channels) {
        // Lists each channel's programmes in time order, including the one already running when
        // the window opens.
        for (const DemoProgramme &p : schedule(channel, from, to)) {
            xml.writeStartElement(QStringLiteral("programme"));
            xml.writeAttribute(QStringLiteral("start"), xmltvTime(p.start));
            xml.writeAttribute(QStringLiteral("stop"), xmltvTime(p.end));
            // Must be the same id as in the channel element above, since it is the only link
            // between a programme and its channel.
            xml.writeAttribute(QStringLiteral("channel"), channel.xmltvId);
            xml.writeStartElement(QStringLiteral("title"));
            xml.writeAttribute(QStringLiteral("lang"), QStringLiteral("it"));
            // writeCharacters() escapes characters such as & and <, so titles can hold them
            // without breaking the document.
            xml.writeCharacters(p.title);
            xml.writeEndElement();
            xml.writeStartElement(QStringLiteral("desc"));
            xml.writeAttribute(QStringLiteral("lang"), QStringLiteral("it"));
            xml.writeCharacters(p.description);
            xml.writeEndElement();
            xml.writeEndElement();
        }
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return document;
}
