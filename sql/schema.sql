-- The table that inventario adds one row to per run. Load it into the database that the
-- deployment's database_url names, as an account that may create tables (CREATE). The file
-- names no database, so that it loads into any; on a new server create the database first:
--   mariadb -u root -p -e "CREATE DATABASE IF NOT EXISTS inventario CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci"
--   mariadb -u root -p inventario < sql/schema.sql
--
-- inventario needs no right but INSERT on this table. The account it logs in with, created once
-- by the administrator with a password of their own in place of <password>:
--   CREATE USER 'inventario'@'%' IDENTIFIED BY '<password>';
--   GRANT INSERT ON inventario.devices TO 'inventario'@'%';
--
-- The views that inventario-informe and the administrators' own tools read come next, from
-- sql/views.sql (MariaDB 10.2 or MySQL 8.0 and later). A table made by an earlier version of
-- this file gains what it lacks from sql/upgrade.sql, which changes no row.

CREATE TABLE devices (
  id BIGINT UNSIGNED NOT NULL AUTO_INCREMENT,
  cpu_name TEXT NOT NULL,
  memories_sizes TEXT NOT NULL,
  total_memory TEXT NOT NULL,
  sizes_string TEXT NOT NULL,
  total_disk TEXT NOT NULL,
  computersystem_model TEXT NOT NULL,
  computersystem_name TEXT NOT NULL,
  computersystem_username TEXT NOT NULL,
  computersystem_manufacturer TEXT NOT NULL,
  computersystem_systemtype TEXT NOT NULL,
  user_name TEXT NOT NULL,
  created_at DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (id),
  -- The latest run of each machine and the runs of one machine in order. 191 characters of
  -- utf8mb4 fit the 767-byte key of older InnoDB row formats.
  KEY devices_by_name (computersystem_name(191), id)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4 COLLATE = utf8mb4_unicode_ci;
