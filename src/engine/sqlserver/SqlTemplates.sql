[IsAdminMember].[BEGIN]
SELECT IS_SRVROLEMEMBER(N'sysadmin')
[IsAdminMember].[END]

[ProductVersion].[BEGIN]
SELECT SERVERPROPERTY('ProductVersion')
[ProductVersion].[END]

[EngineEdition].[BEGIN]
SELECT SERVERPROPERTY('EngineEdition')
[EngineEdition].[END]

[Collation].[BEGIN]
SELECT CAST(SERVERPROPERTY('Collation') AS nvarchar(100))
[Collation].[END]

[MachineName].[BEGIN]
SELECT SERVERPROPERTY('MachineName')
[MachineName].[END]

[IsClustered].[BEGIN]
SELECT SERVERPROPERTY('IsClustered')
[IsClustered].[END]

[Platform].[BEGIN]
EXEC master..xp_msver Platform
[Platform].[END]

[TimeZone].[BEGIN]
SELECT DateDiff(hh, GetUTCDate(), GetDate()) as OFFSET
[TimeZone].[END]

[SQLServerDirectory].[BEGIN]
declare @instance nvarchar(128), @instkey nvarchar(512), @setupkey nvarchar(512)
declare @datadir nvarchar(512), @logdir nvarchar(512), @dataroot nvarchar(512)
set @instance = isnull(cast(serverproperty('InstanceName') as nvarchar(128)), N'MSSQLSERVER')
exec master.dbo.xp_regread N'HKEY_LOCAL_MACHINE', N'SOFTWARE\Microsoft\Microsoft SQL Server\Instance Names\SQL', @instance, @instkey output
set @setupkey = N'SOFTWARE\Microsoft\Microsoft SQL Server\' + isnull(@instkey, @instance) + N'\Setup'
exec master.dbo.xp_regread N'HKEY_LOCAL_MACHINE', @setupkey, N'DefaultData', @datadir output
exec master.dbo.xp_regread N'HKEY_LOCAL_MACHINE', @setupkey, N'DefaultLog', @logdir output
exec master.dbo.xp_regread N'HKEY_LOCAL_MACHINE', @setupkey, N'SQLDataRoot', @dataroot output
select isnull(@datadir, @dataroot + N'\Data') as DataDirectory, isnull(@logdir, @dataroot + N'\Data') as LogDirectory
[SQLServerDirectory].[END]

[DatabaseInfo].[BEGIN]
exec sp_executesql N'select name as DatabaseName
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
  order by name'
[DatabaseInfo].[END]

[DataSize].[BEGIN]
select d.name
  , case when sum(cast(f.size as bigint)) >= 268435456 then null else sum(cast(f.size as bigint)) * 8 end as size
  , null as REMARKS
  from master..sysaltfiles f join master..sysdatabases d on d.dbid = f.dbid
  where has_dbaccess(d.name) = 1
  group by d.name
  order by d.name
[DataSize].[END]

[LogSize].[BEGIN]
DBCC SQLPERF(LOGSPACE)
[LogSize].[END]

[DistributionDB].[BEGIN]
EXECUTE sp_helpdistributiondb
[DistributionDB].[END]

[GetLoginName].[BEGIN]
SELECT SUSER_SNAME()
[GetLoginName].[END]

[GetDateTime].[BEGIN]
SELECT getdate() as ct
[GetDateTime].[END]

[GetProcessBlocking].[BEGIN]
select distinct datediff(ss, a.last_batch, getdate()) as dt, getdate() as ct, b.name as dbname
  , rtrim(c.hostname) + ' (' + cast(c.spid as varchar(20)) + ')' as blockname
  , a.spid, a.kpid, a.blocked, a.cpu, a.physical_io, a.memusage, a.login_time, a.last_batch
  , a.status, a.hostname, a.cmd, a.nt_domain, a.nt_username, a.loginame, a.program_name
  from master.dbo.sysprocesses a left join master.dbo.sysprocesses c on a.blocked = c.spid, master.dbo.sysdatabases b
  where a.dbid = b.dbid and datediff(day, a.last_batch, getdate()) < 10
  and (a.blocked > 0 or exists (select * from master.dbo.sysprocesses d where d.blocked = a.spid))
[GetProcessBlocking].[END]

[GetProcessBlocking_IL].[BEGIN]
select distinct datediff(ss, a.last_batch, getdate()) as dt, getdate() as ct, b.name as dbname
  , rtrim(c.hostname) + ' (' + cast(c.spid as varchar(20)) + ')' as blockname
  , a.spid, a.kpid, a.blocked, a.cpu, a.physical_io, a.memusage, a.login_time, a.last_batch
  , a.status, a.hostname, a.cmd, a.nt_domain, a.nt_username, a.loginame, a.program_name
  from master.dbo.sysprocesses a left join master.dbo.sysprocesses c on a.blocked = c.spid, master.dbo.sysdatabases b
  where a.dbid = b.dbid and datediff(day, a.last_batch, getdate()) < 10 and a.waittype < 1024
  and (a.blocked > 0 or exists (select * from master.dbo.sysprocesses d where d.blocked = a.spid))
[GetProcessBlocking_IL].[END]

[CreateTraceInfo].[BEGIN]
create table traceinfo(
  id integer primary key autoincrement,
  dt integer,
  ct datetime,
  dbname varchar(255),
  blockname varchar(255) null,
  spid integer,
  kpid integer,
  blocked integer,
  cpu integer,
  physical_io integer,
  memusage integer,
  login_time datetime,
  last_batch datetime,
  status varchar(255),
  hostname varchar(255),
  cmd varchar(255),
  nt_domain varchar(255),
  nt_username varchar(255),
  loginame varchar(255),
  program_name varchar(255),
  sqlcommand text null,
  newevent byte,
  newblocking byte
  )

[CreateTraceInfo].[END]

[CreateTraceInfoIndex].[BEGIN]
create index ct_idx on traceinfo (ct)
[CreateTraceInfoIndex].[END]

[CreateMonitorInfo].[BEGIN]
create table monitorinfo(
  begintime datetime,
  endtime datetime,
  processnum integer
  )
[CreateMonitorInfo].[END]

[CreateMonitorInfoIndex].[BEGIN]
create index begintime_idx on monitorinfo (begintime)
[CreateMonitorInfoIndex].[END]

[CreateReporting].[BEGIN]
create table reporting (
  f0 varchar(255),
  f1 varchar(255) null,
  f2 double,
  f3 double,
  f4 double,
  f5 double,
  f6 double
  )
[CreateReporting].[END]

[CreateAlertInfo].[BEGIN]
create table alertinfo (
  id integer primary key autoincrement,
  ct datetime,
  message text,
  status integer,
  result varchar(255)
  )
[CreateAlertInfo].[END]
