/*
 * Maps the fixed statements a monitoring client sends to StatementTemplate ids. Each raw text in
 * the table is passed through NormalizeSql once, on first use, and becomes a key of a hash map;
 * MatchTemplate then looks up an already normalized statement by exact equality. A client text
 * matches only if it normalizes to the same string as the table entry, so changing any text beyond
 * what NormalizeSql removes stops it from being recognized. The texts are raw strings so that
 * quotes, doubled quotes and backslashes stay exactly as sent.
 */
#include "model/StatementTemplate.h"

#include <unordered_map>
#include <utility>

#include "model/SqlText.h"

namespace qsim {
namespace {

// The statements exactly as the monitor's template store sends them.
const std::pair<StatementTemplate, const char*> kTemplateTexts[] = {
    {StatementTemplate::IsAdminMember, R"sql(SELECT IS_SRVROLEMEMBER(N'sysadmin'))sql"},
    {StatementTemplate::ProductVersion, R"sql(SELECT SERVERPROPERTY('ProductVersion'))sql"},
    {StatementTemplate::EngineEdition, R"sql(SELECT SERVERPROPERTY('EngineEdition'))sql"},
    {StatementTemplate::Collation,
     R"sql(SELECT CAST(SERVERPROPERTY('Collation') AS nvarchar(100)))sql"},
    {StatementTemplate::MachineName, R"sql(SELECT SERVERPROPERTY('MachineName'))sql"},
    {StatementTemplate::IsClustered, R"sql(SELECT SERVERPROPERTY('IsClustered'))sql"},
    {StatementTemplate::Platform, R"sql(EXEC master..xp_msver Platform)sql"},
    {StatementTemplate::TimeZone,
     R"sql(SELECT DateDiff(hh, GetUTCDate(), GetDate()) as OFFSET)sql"},
    {StatementTemplate::SQLServerDirectory,
     R"sql(declare @instance nvarchar(128), @instkey nvarchar(512), @setupkey nvarchar(512)
declare @datadir nvarchar(512), @logdir nvarchar(512), @dataroot nvarchar(512)
set @instance = isnull(cast(serverproperty('InstanceName') as nvarchar(128)), N'MSSQLSERVER')
exec master.dbo.xp_regread N'HKEY_LOCAL_MACHINE', N'SOFTWARE\Microsoft\Microsoft SQL Server\Instance Names\SQL', @instance, @instkey output
set @setupkey = N'SOFTWARE\Microsoft\Microsoft SQL Server\' + isnull(@instkey, @instance) + N'\Setup'
exec master.dbo.xp_regread N'HKEY_LOCAL_MACHINE', @setupkey, N'DefaultData', @datadir output
exec master.dbo.xp_regread N'HKEY_LOCAL_MACHINE', @setupkey, N'DefaultLog', @logdir output
exec master.dbo.xp_regread N'HKEY_LOCAL_MACHINE', @setupkey, N'SQLDataRoot', @dataroot output
select isnull(@datadir, @dataroot + N'\Data') as DataDirectory, isnull(@logdir, @dataroot + N'\Data') as LogDirectory)sql"},
    {StatementTemplate::DatabaseInfo, R"sql(exec sp_executesql N'select name as DatabaseName
  , case when name in (N''master'', N''model'', N''msdb'', N''tempdb'') or (category & 16) = 16 then 1 else 0 end as IsSystemDatabase
  , case when (status & 32) = 32 then 1 else 0 end as IsInLoad
  , isnull(cast(databasepropertyex(name, ''IsInStandBy'') as int), 0) as IsInStandby
  , case when cast(databasepropertyex(name, ''Status'') as nvarchar(60)) = N''ONLINE'' then 1 else 0 end as IsOnline
  , case when (status & 512) = 512 then 1 else 0 end as IsOffline
  , case when cast(databasepropertyex(name, ''Status'') as nvarchar(60)) = N''RESTORING'' then 1 else 0 end as IsRestoring
  , case when cast(databasepropertyex(name, ''Status'') as nvarchar(60)) = N''RECOVERING'' then 1 else 0 end as IsRecovering
  , case when (status & 256) = 256 then 1 else 0 end as IsSuspect
  , case when (status & 32768) = 32768 then 1 else 0 end as IsEmergency
  , case when (status & 1024) = 1024 then 1 else 0 end as IsReadOnly
  , case when (category & 1) = 1 or (category & 4) = 4 then 1 else 0 end as IsPublished
  , case when (category & 2) = 2 then 1 else 0 end as IsSubscribed
  , crdate as CreationDate
  , filename as FileName
  , cast(databasepropertyex(name, ''Collation'') as nvarchar(128)) as Collation
  , case cast(databasepropertyex(name, ''Recovery'') as nvarchar(60)) when N''SIMPLE'' then 1 when N''BULK_LOGGED'' then 4 else 2 end as RecoveryModel
  , version as Version
  from master.dbo.sysdatabases
  order by name')sql"},
    {StatementTemplate::DataSize, R"sql(select d.name
  , case when sum(cast(f.size as bigint)) >= 268435456 then null else sum(cast(f.size as bigint)) * 8 end as size
  , null as REMARKS
  from master..sysaltfiles f join master..sysdatabases d on d.dbid = f.dbid
  where has_dbaccess(d.name) = 1
  group by d.name
  order by d.name)sql"},
    {StatementTemplate::LogSize, R"sql(DBCC SQLPERF(LOGSPACE))sql"},
    {StatementTemplate::DistributionDB, R"sql(EXECUTE sp_helpdistributiondb)sql"},
    {StatementTemplate::GetLoginName, R"sql(SELECT SUSER_SNAME())sql"},
    {StatementTemplate::GetDateTime, R"sql(SELECT getdate() as ct)sql"},
    {StatementTemplate::GetProcessBlocking,
     R"sql(select distinct datediff(ss, a.last_batch, getdate()) as dt, getdate() as ct, b.name as dbname
  , rtrim(c.hostname) + ' (' + cast(c.spid as varchar(20)) + ')' as blockname
  , a.spid, a.kpid, a.blocked, a.cpu, a.physical_io, a.memusage, a.login_time, a.last_batch
  , a.status, a.hostname, a.cmd, a.nt_domain, a.nt_username, a.loginame, a.program_name
  from master.dbo.sysprocesses a left join master.dbo.sysprocesses c on a.blocked = c.spid, master.dbo.sysdatabases b
  where a.dbid = b.dbid and datediff(day, a.last_batch, getdate()) < 10
  and (a.blocked > 0 or exists (select * from master.dbo.sysprocesses d where d.blocked = a.spid)))sql"},
    {StatementTemplate::GetProcessBlocking_IL,
     R"sql(select distinct datediff(ss, a.last_batch, getdate()) as dt, getdate() as ct, b.name as dbname
  , rtrim(c.hostname) + ' (' + cast(c.spid as varchar(20)) + ')' as blockname
  , a.spid, a.kpid, a.blocked, a.cpu, a.physical_io, a.memusage, a.login_time, a.last_batch
  , a.status, a.hostname, a.cmd, a.nt_domain, a.nt_username, a.loginame, a.program_name
  from master.dbo.sysprocesses a left join master.dbo.sysprocesses c on a.blocked = c.spid, master.dbo.sysdatabases b
  where a.dbid = b.dbid and datediff(day, a.last_batch, getdate()) < 10 and a.waittype < 1024
  and (a.blocked > 0 or exists (select * from master.dbo.sysprocesses d where d.blocked = a.spid)))sql"},
};

const std::unordered_map<std::string, StatementTemplate>& NormalizedTemplates() {
    // The map is built from kTemplateTexts on the first call and reused afterwards; a
    // function-local static makes that build run once, even when several sessions call this at the
    // same time.
    static const std::unordered_map<std::string, StatementTemplate> templates = [] {
        std::unordered_map<std::string, StatementTemplate> map;
        for (const auto& [id, text] : kTemplateTexts) {
            // Keys are normalized texts, so callers must look up NormalizeSql output too. emplace
            // keeps the first entry when two texts normalize to the same key; the two
            // process-blocking queries stay distinct only through the extra waittype condition in
            // one of them.
            map.emplace(NormalizeSql(text), id);
        }
        return map;
    }();
    return templates;
}

}  // namespace

std::optional<StatementTemplate> MatchTemplate(const std::string& normalizedSql) {
    const auto& templates = NormalizedTemplates();
    // Matching is whole-string equality with no prefix or partial match, so an extra clause or a
    // second statement after a template text yields nullopt.
    const auto it = templates.find(normalizedSql);
    if (it == templates.end()) {
        // A miss is the common case: Recognize calls this first for every statement and falls back
        // to its shape parsers on nullopt.
        return std::nullopt;
    }
    return it->second;
}

}  // namespace qsim
