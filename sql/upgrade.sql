-- Brings a devices table made by an earlier sql/schema.sql up to date; it adds what is missing
-- and changes no row, so it may be loaded again at any time. An account other than root needs
-- ALTER on the table (MySQL also asks for CREATE and INSERT):
--   mariadb -u root -p inventario < sql/upgrade.sql
-- then load sql/views.sql for the views.

-- The index of schema.sql, when the table lacks it. MySQL knows no CREATE INDEX IF NOT EXISTS, so
-- the statement is chosen by what information_schema says.
SET @inventario_upgrade = IF(
  (SELECT COUNT(*) FROM information_schema.statistics
   WHERE table_schema = DATABASE() AND table_name = 'devices'
     AND index_name = 'devices_by_name') = 0,
  'ALTER TABLE devices ADD KEY devices_by_name (computersystem_name(191), id)',
  'DO 0');
PREPARE inventario_upgrade FROM @inventario_upgrade;
EXECUTE inventario_upgrade;
DEALLOCATE PREPARE inventario_upgrade;
SET @inventario_upgrade = NULL;
